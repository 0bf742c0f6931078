#include "media_relay.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelvanto::shell {

namespace {

constexpr std::size_t token_bytes = 32;

// The part of a body of `size` bytes that the request's Range asks for.
// libsoup parses the header but leaves the ranges unclamped. A Range it
// cannot parse asks for the whole body; so do several ranges inside the
// body, which libsoup then answers itself as multipart/byteranges. One range
// is cut here, as a view of the body: libsoup's own cut copies the whole body
// first, on every seek of a player.
struct Part {
  enum { whole, slice, past_end } kind = whole;
  goffset start = 0;
  goffset end = 0;  // inclusive
};

Part asked_part(SoupServerMessage* message, goffset size) {
  SoupMessageHeaders* request = soup_server_message_get_request_headers(message);
  SoupRange* ranges = nullptr;
  int count = 0;
  if (!soup_message_headers_get_ranges(request, size, &ranges, &count)) return {};
  std::vector<Part> inside;
  for (int i = 0; i < count; ++i) {
    const goffset start = std::max<goffset>(ranges[i].start, 0);  // a suffix longer than the body
    if (start >= size) continue;
    const goffset end = ranges[i].end < 0 || ranges[i].end >= size ? size - 1 : ranges[i].end;
    inside.push_back({Part::slice, start, end});
  }
  soup_message_headers_free_ranges(request, ranges);
  if (inside.empty()) return {Part::past_end};
  return inside.size() == 1 ? inside.front() : Part{};
}

std::expected<std::string, std::string> new_token() {
  if (sodium_init() < 0) return std::unexpected("no random source for the media relay");
  std::array<unsigned char, token_bytes> raw{};
  randombytes_buf(raw.data(), raw.size());
  std::array<char, token_bytes * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  sodium_memzero(raw.data(), raw.size());
  std::string token(hex.data());
  sodium_memzero(hex.data(), hex.size());
  return token;
}

}  // namespace

MediaRelay::MediaRelay(RelayAnswer answer, std::string token)
    : answer_(std::move(answer)), prefix_("/" + std::move(token) + "/") {}

MediaRelay::~MediaRelay() {
  if (server_ == nullptr) return;
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

std::expected<std::unique_ptr<MediaRelay>, std::string> MediaRelay::start(RelayAnswer answer) {
  auto token = new_token();
  if (!token) return std::unexpected(token.error());
  std::unique_ptr<MediaRelay> relay(new MediaRelay(std::move(answer), std::move(*token)));

  // Raw paths: the scheme's handler decodes the entry name itself, by its own rules.
  relay->server_ = soup_server_new("raw-paths", TRUE, nullptr);
  soup_server_add_handler(relay->server_, nullptr, &MediaRelay::on_request, relay.get(), nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(relay->server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::string text = "the media relay cannot listen on 127.0.0.1: " + std::string(error->message);
    g_error_free(error);
    return std::unexpected(std::move(text));
  }
  GSList* uris = soup_server_get_uris(relay->server_);
  const int port = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  if (port <= 0) return std::unexpected("the media relay has no port");
  relay->base_ = "http://127.0.0.1:" + std::to_string(port) + relay->prefix_;
  return relay;
}

void MediaRelay::on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
  static_cast<const MediaRelay*>(self)->serve(message);
}

void MediaRelay::serve(SoupServerMessage* message) const {
  const char* method = soup_server_message_get_method(message);
  // The path as it came: still percent-encoded, as the scheme's handler reads it.
  const std::string_view path = g_uri_get_path(soup_server_message_get_uri(message));
  const bool allowed = (method == SOUP_METHOD_GET || method == SOUP_METHOD_HEAD) && path.size() > prefix_.size() &&
                       sodium_memcmp(path.data(), prefix_.data(), prefix_.size()) == 0;
  if (!allowed) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }

  HttpResponse response = answer_(path.substr(prefix_.size()));
  const auto size = static_cast<goffset>(response.body.size());
  const Part part = response.status == SOUP_STATUS_OK ? asked_part(message, size) : Part{};
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  if (part.kind == Part::past_end) {
    soup_server_message_set_status(message, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
    soup_message_headers_replace(headers, "Content-Range", ("bytes */" + std::to_string(size)).c_str());
    return;
  }

  soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
  for (const auto& [name, value] : response.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  if (response.status == SOUP_STATUS_OK) soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  if (response.body.empty()) return;
  GBytes* body = body_bytes(response.body);
  if (part.kind == Part::slice) {
    GBytes* whole = body;
    body = g_bytes_new_from_bytes(whole, static_cast<gsize>(part.start), static_cast<gsize>(part.end - part.start + 1));
    g_bytes_unref(whole);
    soup_server_message_set_status(message, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
    soup_message_headers_set_content_range(headers, part.start, part.end, size);
  }
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), body);
  g_bytes_unref(body);
}

GBytes* body_bytes(const HttpBody& body) {
  auto* keeper = new std::shared_ptr<const void>(body.keeper());
  return g_bytes_new_with_free_func(
      body.data(), body.size(), +[](gpointer data) { delete static_cast<std::shared_ptr<const void>*>(data); }, keeper);
}

}  // namespace zelvanto::shell
