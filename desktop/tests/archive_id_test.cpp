/*
 * Checks archive_id against known FNV-1a 64-bit values, written as sixteen lower-case hex digits:
 * empty input gives the offset basis, and a hash whose top bits are zero keeps its leading zero
 * digits.
 */
#include <gtest/gtest.h>

#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {
namespace {

TEST(BackendArchiveId, IsTheFnv1a64OfEveryByteInSixteenLowerCaseDigits) {
  struct Case {
    Bytes file;
    std::string id;
  };
  const Case cases[] = {
      {{}, "cbf29ce484222325"},                                  // the offset basis
      {{'a'}, "af63dc4c8601ec8c"},                               // published test vectors
      {{'f', 'o', 'o', 'b', 'a', 'r'}, "85944171f73967e8"},
      {{0x29, 0x00, 0x00}, "00c00f17f1675104"},                  // high digits zero
  };
  for (const auto& c : cases) EXPECT_EQ(archive_id(c.file), c.id);
}

}  // namespace
}  // namespace zelvanto::desktop
