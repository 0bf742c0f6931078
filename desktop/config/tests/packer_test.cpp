/*
 * Tests the asset packer and the tables it generates. pack_directory must emit one Brotli stream
 * per regular file, with window 22, that decodes back to the file, and it must fail with a text
 * naming a missing folder. The fixture and embedded asset sets must hold exactly the files of
 * their source folders, and each file must come back through resolve_asset when addressed by its
 * percent-encoded key.
 */
#include "asset_packer.hpp"
#include "zelvanto/app_config.hpp"

#include "test_files.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zelvanto::config {
shell::AssetSet fixture_assets();  // packed from ZELVANTO_TEST_PACK_FIXTURE by the build
}

namespace zelvanto::packer {
namespace {

namespace fs = std::filesystem;
using test_files::bytes_of;
using test_files::read_file;
using test_files::TempDir;
using test_files::write_file;

std::vector<std::uint8_t> decompress(const PackedFile& file) {
    // The buffer is sized from plain_size, and the decoder writes the decoded length back into
    // size. The resize lets a short stream show up as a mismatch.
    std::vector<std::uint8_t> plain(file.plain_size);
    std::size_t size = plain.size();
    EXPECT_EQ(BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size, plain.data()),
              BROTLI_DECODER_RESULT_SUCCESS);
    plain.resize(size);
    return plain;
}

// The stream header's window: bit 0 set, bits 1-3 = window - 17 (for 18..24).
int window_bits(const std::vector<std::uint8_t>& stream) {
    const int first = stream.at(0);
    // Bit 0 clear means a 16-bit window, and n 0 marks encodings this reader does not separate, so
    // it answers -1. A 22-bit window gives n 5 and a first byte whose low four bits are 1011.
    if ((first & 1) == 0) return 16;
    const int n = (first >> 1) & 7;
    return n == 0 ? -1 : 17 + n;
}

// Every key below the folder, as the packer names it.
std::vector<std::string> keys_of(const fs::path& dir) {
    std::vector<std::string> keys;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Only regular files count, so an empty folder yields no key. Sorting matches the byte
        // order of the set's std::map keys.
        if (entry.is_regular_file()) keys.push_back("/" + entry.path().lexically_relative(dir).generic_string());
    }
    std::ranges::sort(keys);
    return keys;
}

// Escapes every byte but the unreserved ones, as a page would address it.
std::string percent_encoded(std::string_view key) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : key) {
        // For example, a space becomes "%20" and the byte 0xC3 becomes "%C3", while '/' stays so
        // the path keeps its segments.
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Every file of `dir` comes back from `set` byte for byte, and the set holds
// nothing else.
void expect_round_trip(const shell::AssetSet& set, const fs::path& dir) {
    const auto keys = keys_of(dir);
    ASSERT_FALSE(keys.empty());
    std::vector<std::string> packed_keys;
    for (const auto& [key, asset] : set.assets) packed_keys.push_back(key);
    EXPECT_EQ(packed_keys, keys);

    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        const auto plain = read_file(dir / fs::path(key.substr(1)));
        // Addressing by the encoded key makes resolve_asset's percent-decoding undo the encoding.
        // The key check below then proves the file itself answered, not the index.html fallback.
        const auto asset = shell::resolve_asset(set, percent_encoded(key));
        ASSERT_TRUE(asset) << asset.error();
        EXPECT_EQ(asset->key, key);
        EXPECT_EQ(asset->bytes, plain);
    }
}

TEST(ConfigPacker, PacksEveryFileAsOneStreamWithWindow22) {
    TempDir dir;
    std::string all_bytes;
    // Because 7 is odd, every 256 consecutive steps produce each byte value once, so all values
    // appear 16 times.
    for (int i = 0; i < 4096; ++i) all_bytes += static_cast<char>(i * 7 % 256);
    std::string large;  // above one Brotli meta-block, with repeats far apart
    for (int i = 0; i < 100000; ++i) large += std::to_string(i * 2654435761u % 1000003) + (i % 17 ? "," : "\n");
    write_file(dir.path() / "index.html", "<!doctype html>");
    write_file(dir.path() / "assets/app.js", "abc");
    // Even a zero-byte file must come back as a stream that decodes to nothing.
    write_file(dir.path() / "assets/empty.js", "");
    write_file(dir.path() / "assets/app.js.map", "{}");
    write_file(dir.path() / "bin/all-bytes.dat", all_bytes);
    write_file(dir.path() / "large.svg", large);
    // This folder holds no file, so both keys_of and the packer leave it out.
    fs::create_directories(dir.path() / "empty-folder");

    const auto packed = pack_directory(dir.path());
    ASSERT_TRUE(packed) << packed.error();
    std::vector<std::string> keys;
    for (const auto& file : packed->files) {
        SCOPED_TRACE(file.key);
        keys.push_back(file.key);
        EXPECT_EQ(decompress(file), read_file(dir.path() / file.key.substr(1)));
        EXPECT_EQ(window_bits(file.brotli), 22);
    }
    EXPECT_EQ(keys, keys_of(dir.path()));
}

TEST(ConfigPacker, FailsOnAMissingFolder) {
    TempDir dir;
    const auto packed = pack_directory(dir.path() / "dist");
    ASSERT_FALSE(packed);
    EXPECT_NE(packed.error().find("dist"), std::string::npos);
}

TEST(ConfigPacker, GeneratedTableRoundTripsAFolderOfAwkwardNames) {
    expect_round_trip(config::fixture_assets(), ZELVANTO_TEST_PACK_FIXTURE);
}

TEST(ConfigPacker, EmbeddedAssetsRoundTripThePageBuild) {
    expect_round_trip(config::embedded_assets(), ZELVANTO_TEST_APP_DIST);
}

}  // namespace
}  // namespace zelvanto::packer
