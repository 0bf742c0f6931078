/*
 * Tests uri::scheme, uri::path and uri::origin on a table of absolute, opaque and relative
 * references, checking all three on each input.
 */
#include "zelvanto/uri.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Uri, SchemePathAndOrigin) {
  struct Case {
    const char* uri;
    const char* scheme;
    const char* path;
    const char* origin;
  };
  const Case cases[] = {
      {"zelvanto://localhost/0123456789abcdef/a.png?x=1#y", "zelvanto", "/0123456789abcdef/a.png",
       "zelvanto://localhost"},
      {"zelvanto-app://localhost", "zelvanto-app", "", "zelvanto-app://localhost"},
      {"zelvanto-app://localhost.evil/index.html", "zelvanto-app", "/index.html", "zelvanto-app://localhost.evil"},
      {"http://zelvanto.localhost:8080/ID/b%20c.ogg", "http", "/ID/b%20c.ogg", "http://zelvanto.localhost:8080"},
      {"about:blank", "about", "blank", ""},
      {"about:srcdoc", "about", "srcdoc", ""},
      {"/ID/a.png?q", "", "/ID/a.png", ""},
      {"//ID/a.png", "", "//ID/a.png", ""},
      {"a/b:c", "", "a/b:c", ""},
      {"1http://x/y", "", "1http://x/y", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelvanto::uri::scheme(c.uri), c.scheme) << c.uri;
    EXPECT_EQ(zelvanto::uri::path(c.uri), c.path) << c.uri;
    EXPECT_EQ(zelvanto::uri::origin(c.uri), c.origin) << c.uri;
  }
}

}  // namespace
