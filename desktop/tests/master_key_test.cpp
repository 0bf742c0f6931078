/*
 * Tests decoding of the master key from hex text. A 64-digit string in either case becomes 32
 * bytes, each digit pair giving one byte with its first digit as the high half. Any other length
 * or character is refused with one fixed message. The build's own key must decode, and moving a
 * key zeroes the source while the target keeps the bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "zelvanto/backend.hpp"
#include "zelvanto/master_key.hpp"

namespace zelvanto::desktop {
namespace {

TEST(BackendMasterKey, DecodesSixtyFourDigitsOfEitherCaseHighHalfFirst) {
  // The mixed case "aAbB" must decode like lower case ("aA" gives 0xaa). The second half checks
  // digit order: "0f" must give 0x0f, not 0xf0.
  std::string hex = "00112233445566778899aAbBcCdDeEfF" "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  auto key = decode_master_key(hex);
  ASSERT_TRUE(key.has_value());
  const std::uint8_t expected[32] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                                     0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a,
                                     0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};
  EXPECT_TRUE(std::ranges::equal(key->bytes(), expected));
}

// At the right length the cases are a non-hex letter, a "0x" prefix, a leading space and multibyte
// non-ASCII bytes; then come lengths 63, 65, 66 and 0.
TEST(BackendMasterKey, RefusesAnythingButSixtyFourHexDigits) {
  const std::string good(64, 'a');
  const std::string cases[] = {
      std::string(63, 'a') + "g",  // not a digit
      std::string(62, 'a') + "0x",
      " " + std::string(63, 'a'),
      std::string(60, 'a') + "\xc3\xa9" + "aa",
      std::string(63, 'a'),        // wrong lengths
      good + "a",
      good + "aa",
      "",
  };
  for (const auto& hex : cases) {
    auto key = decode_master_key(hex);
    ASSERT_FALSE(key.has_value()) << hex;
    EXPECT_EQ(key.error(), "master-key no es hex");
  }
}

TEST(BackendMasterKey, TheBuildSettingDecodes) { EXPECT_TRUE(decode_master_key(build::master_key_hex).has_value()); }

TEST(BackendMasterKey, MovingWipesTheSource) {
  auto key = decode_master_key(std::string(64, 'f'));
  ASSERT_TRUE(key.has_value());
  MasterKey moved = std::move(*key);
  EXPECT_TRUE(std::ranges::all_of(key->bytes(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::ranges::all_of(moved.bytes(), [](std::uint8_t b) { return b == 0xff; }));
}

}  // namespace
}  // namespace zelvanto::desktop
