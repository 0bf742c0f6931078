// The one reader of URI parts used by the backend's scheme handler and the
// shell: the scheme, the path, and the name of the last path segment.
#pragma once

#include <string_view>

namespace zelvanto::uri {

// The scheme before the first ':' when the text starts with one (a letter,
// then letters, digits, '+', '-', '.'); empty otherwise, e.g. for an
// origin-form path such as "/ID/a.png".
std::string_view scheme(std::string_view uri);

// The path: without scheme, authority ("//host:port"), query and fragment.
// "zelvanto://localhost/ID/a.png?x#y" -> "/ID/a.png"; "/ID/a.png" stays.
std::string_view path(std::string_view uri);

// The origin "scheme://authority" of a hierarchical URI, empty without one.
std::string_view origin(std::string_view uri);

}  // namespace zelvanto::uri
