/*
 * Checks two pure helpers: the semantic-version parser, which must take major.minor.patch with
 * optional pre-release and build parts and refuse malformed text, and the permission check that
 * matches window labels against grant patterns.
 */
#include "zelvanto/shell_context.hpp"

#include <gtest/gtest.h>

namespace zelvanto::shell {
namespace {

TEST(ShellContext, ParsesSemanticVersions) {
  static_assert(parse_semantic_version("0.1.0") == SemanticVersion{0, 1, 0, "", ""});
  EXPECT_EQ(*parse_semantic_version("1.22.333-rc.1+build.5"), (SemanticVersion{1, 22, 333, "rc.1", "build.5"}));
  EXPECT_EQ(*parse_semantic_version("0.0.0+001"), (SemanticVersion{0, 0, 0, "", "001"}));  // build may lead with 0
  // Refused: missing or extra parts, leading zeros in a number or a numeric pre-release, an empty
  // pre-release or build, an empty identifier, a sign, whitespace, a prefix and an overflowing
  // number.
  for (const char* bad : {"0.1", "0.01.0", "v0.1.0", "", "1.2.3-01", "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.3.4",
                          "1.2.-3", " 1.2.3", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

TEST(ShellContext, WindowPatternsDecideWhoIsGranted) {
  PermissionList list;
  list.allowed["fs.stat"] = {Grant{{"viewer-*"}}};
  EXPECT_TRUE(is_allowed(list, "fs.stat", {true, "viewer-2"}));
  // A label the wildcard does not match is refused; a matching label with false as the first field
  // is refused too.
  EXPECT_FALSE(is_allowed(list, "fs.stat", {true, "main"}));
  EXPECT_FALSE(is_allowed(list, "fs.stat", {false, "viewer-2"})) << "every grant is for our own origin only";
}

}  // namespace
}  // namespace zelvanto::shell
