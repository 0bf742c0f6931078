/*
 * Serves entries of open archives to the web view: a request path /<id>/<percent-encoded name> is
 * split, the name is decoded, and it is looked up in that archive's media. A hit answers 200 with
 * a content type chosen by extension and a body viewing the archive's storage; any miss answers
 * 404 with no headers or body.
 */
#include <array>
#include <cstring>
#include <span>

#include "zelvanto/text.hpp"
#include "zelvanto/uri.hpp"
#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {

namespace {

HttpResponse not_found() { return {404, {}, {}}; }

}  // namespace

std::string decode_entry_name(std::string_view encoded) {
  std::string bytes = text::percent_decode(encoded);
  return utf8::sanitize(std::string_view(bytes));
}

// The extension is whatever follows the last dot, or the whole name when there is none, so a bare
// png also maps; for example Photo.JPG lower-cases to jpg and answers image/jpeg, while webm or an
// empty extension falls through to application/octet-stream.
std::string_view content_type_for(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
  // Longer than any extension in the table: no need to lower-case it.
  if (extension.size() > 4) return "application/octet-stream";
  char lower[4];
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view ext(lower, extension.size());
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},
      {"gif", "image/gif"},   {"webp", "image/webp"}, {"mp3", "audio/mpeg"},
      {"m4a", "audio/mp4"},   {"aac", "audio/mp4"},   {"ogg", "audio/ogg"},
      {"opus", "audio/ogg"},  {"wav", "audio/wav"},   {"pdf", "application/pdf"},
      {"txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [known, type] : table) {
    if (ext == known) return type;
  }
  return "application/octet-stream";
}

HttpResponse handle_archive_request(std::string_view request_uri, Opened& state) {
  std::string_view path = uri::path(request_uri);
  // Leading slashes are dropped; find_first_not_of gives npos when the path is empty or all
  // slashes, and the min turns that into removing everything.
  path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
  std::size_t slash = path.find('/');
  std::string_view id = path.substr(0, slash);
  std::string name = slash == std::string_view::npos ? std::string() : decode_entry_name(path.substr(slash + 1));

  return state.lookup(id, [&](const Archive* archive) {
    if (archive == nullptr) return not_found();
    auto entry = archive->media.find(name);
    if (entry == archive->media.end()) return not_found();
    // A view that shares the archive's storage: no copy under the lock, and
    // the bytes outlive a close of the archive while the web view reads them.
    return HttpResponse{200,
                        {{"Content-Type", std::string(content_type_for(name))}},
                        HttpBody(archive->storage, entry->second)};
  });
}

}  // namespace zelvanto::desktop
