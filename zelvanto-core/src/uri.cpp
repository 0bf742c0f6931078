/*
 * Splits a URI into views of the same buffer: scheme() reads a letter-led name up to ':', path()
 * skips that name and any "//" authority, then stops at '?' or '#', and origin() keeps the scheme
 * with its authority.
 */
#include "zelvanto/uri.hpp"

namespace zelvanto::uri {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the authority that follows "scheme:" (npos without "//").
std::size_t authority_end(std::string_view uri, std::size_t after_scheme) {
  if (uri.substr(after_scheme, 2) != "//") return std::string_view::npos;
  std::size_t end = uri.find_first_of("/?#", after_scheme + 2);
  return end == std::string_view::npos ? uri.size() : end;
}

}  // namespace

std::string_view scheme(std::string_view uri) {
  if (uri.empty() || !is_alpha(uri[0])) return {};
  for (std::size_t i = 1; i < uri.size(); ++i) {
    const char c = uri[i];
    if (c == ':') return uri.substr(0, i);
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  // Without a ':' there is no scheme, so path() then keeps the whole string up to '?' or '#'.
  return {};
}

std::string_view path(std::string_view uri) {
  if (const std::string_view name = scheme(uri); !name.empty()) {
    const std::size_t after = name.size() + 1;
    const std::size_t end = authority_end(uri, after);
    uri.remove_prefix(end == std::string_view::npos ? after : end);
  }
  return uri.substr(0, uri.find_first_of("?#"));
}

std::string_view origin(std::string_view uri) {
  const std::string_view name = scheme(uri);
  if (name.empty()) return {};
  const std::size_t end = authority_end(uri, name.size() + 1);
  // "mailto:x" has no "//" and so has no origin.
  return end == std::string_view::npos ? std::string_view{} : uri.substr(0, end);
}

}  // namespace zelvanto::uri
