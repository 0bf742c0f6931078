/*
 * Drives open_archive on ZIP payloads built with ZipBuilder and sealed into a container under a
 * fixed key. It checks how entry names are sorted into the manifest, chat, media map and theme
 * list, which themes pass validation, and the exact text of each failure. Names have backslashes
 * turned into slashes and are matched case-sensitively; media keys lose their "media/" prefix, and
 * themes come from `themes/<dir>/theme.json`, ordered by the bytes of their ids. Damage in an
 * entry that is read fails the open even when nothing uses that name, while an invalid theme is
 * only dropped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "container_writer.hpp"
#include "zelvanto/archive.hpp"
#include "zip_builder.hpp"

namespace zelvanto {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using namespace testsupport;

const Key key = key_from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Seals with 4096-byte chunks, so every failure below comes from the ZIP layer, never from the
// container.
std::expected<Archive, std::string> open_zip(ByteView zip) { return open_archive(seal(zip, key, 4096), key); }

std::string text_of(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// A descriptor that passes validation, for the directory `id`.
std::string theme_json(std::string_view id, std::string_view scene = "") {
  // The id appears in both "id" and "label" ("Tema <id>"), with one palette "p" as the default.
  // scene is spliced in verbatim when given.
  std::string s = "{\"id\":\"" + std::string(id) + "\",\"label\":\"Tema " + std::string(id) +
                  "\",\"palettes\":[{\"id\":\"p\",\"label\":\"P\",\"appearance\":\"dark\","
                  "\"colors\":{\"text\":\"#112233\"},\"doodleOpacity\":0.5}],\"defaultPalette\":\"p\"";
  if (!scene.empty()) s += ",\"scene\":" + std::string(scene);
  return s + "}";
}

ZipBuilder with_documents() {
  // The two documents an open requires: manifest stored, chat deflated.
  ZipBuilder b;
  b.add_stored("manifest.json", bytes_of("{\"title\":\"T\"}"));
  b.add_deflated("chat.json", bytes_of("{\"messages\":[]}"));
  return b;
}

std::vector<std::string> media_names(const Archive& a) {
  // media is walked in its key order, which the expectations below treat as byte order.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a.media) names.push_back(name);
  return names;
}

std::vector<std::string> theme_ids(const Archive& a) {
  std::vector<std::string> ids;
  for (const auto& t : a.themes) ids.push_back(t.id);
  return ids;
}

TEST(OpenArchive, CollectsManifestChatMediaAndThemes) {
  const std::string big(std::size_t{9} << 20, 'v');  // inflated into a buffer of its own
  Bytes zip = with_documents()
                  .add_stored("media/photo.jpg", bytes_of("JPEG"))
                  .add_deflated("media/2021/a b.jpg", bytes_of("deflated photo"))
                  .add_deflated("media/video.mp4", bytes_of(big))
                  .add_stored("themes/noche/theme.json", bytes_of(theme_json("noche")))
                  .build();
  auto opened = open_zip(zip);
  ASSERT_TRUE(opened) << opened.error();

  // A copy outlives the record it was made from: the media views share its storage.
  Archive archive = [&] {
    Archive copy = *opened;
    opened = std::unexpected(std::string("gone"));
    return copy;
  }();
  EXPECT_EQ(text_of(archive.manifest_bytes), "{\"title\":\"T\"}");
  EXPECT_EQ(text_of(archive.chat_bytes), "{\"messages\":[]}");
  // Byte order puts '2' < 'p' < 'v'. Subdirectories and spaces stay in the key once "media/" is
  // removed.
  EXPECT_THAT(media_names(archive), ElementsAre("2021/a b.jpg", "photo.jpg", "video.mp4"));
  EXPECT_EQ(text_of(archive.media.at("photo.jpg")), "JPEG");
  EXPECT_EQ(text_of(archive.media.at("2021/a b.jpg")), "deflated photo");
  EXPECT_TRUE(text_of(archive.media.at("video.mp4")) == big);
  ASSERT_EQ(archive.themes.size(), 1u);
  EXPECT_EQ(archive.themes[0].label, "Tema noche");
  EXPECT_FALSE(archive.themes[0].scene);
}

TEST(OpenArchive, NamesAreNormalisedAndSortedIntoTheirPlaces) {
  ZipBuilder b = with_documents();
  // Of these names only three become media. "media\\second.jpg" becomes "second.jpg", though its
  // data keeps the raw name. "media//x" keeps its extra slash as "/x". The directory entries
  // "media/" and "media/sub/" are dropped. "Media/x.jpg", "media.jpg", "./chat.json",
  // "/chat.json", "Chat.json" and both "themes/x" names match nothing.
  for (std::string name : {"media/photo.jpg", "media\\second.jpg", "media//x", "media/", "media/sub/", "Media/x.jpg",
                           "./chat.json", "/chat.json", "Chat.json", "themes/x", "themes/x/", "other/a.jpg",
                           "media.jpg"}) {
    b.add_stored(name, bytes_of("data of " + name));
  }
  auto archive = open_zip(b.build());
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_THAT(media_names(*archive), ElementsAre("/x", "photo.jpg", "second.jpg"));
  EXPECT_EQ(text_of(archive->media.at("second.jpg")), "data of media\\second.jpg");
  EXPECT_EQ(text_of(archive->chat_bytes), "{\"messages\":[]}");
  EXPECT_THAT(archive->themes, IsEmpty());
}

TEST(OpenArchive, LaterEntriesOfTheSameKeyReplaceEarlierOnes) {
  // Listed twice: only the last record is read, so damage in the first is never seen.
  Bytes twice = ZipBuilder()
                    .add_stored("manifest.json", bytes_of("{}"))
                    .add(changed(entry("chat.json", "old"), [](ZipEntry& e) { e.crc = 1; }))
                    .add_stored("chat.json", bytes_of("new"))
                    .build();
  auto archive = open_zip(twice);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(text_of(archive->chat_bytes), "new");

  // Two names that normalise to one key: both are read, the later one stays.
  archive = open_zip(with_documents().add_stored("media\\a.jpg", bytes_of("one")).add_stored("media/a.jpg", bytes_of("two")).build());
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_THAT(media_names(*archive), ElementsAre("a.jpg"));
  EXPECT_EQ(text_of(archive->media.at("a.jpg")), "two");
  // Because both normalised entries are read, a bad CRC in the first fails the whole open.
  archive = open_zip(with_documents()
                         .add(changed(entry("media\\a.jpg", "one"), [](ZipEntry& e) { e.crc = 1; }))
                         .add_stored("media/a.jpg", bytes_of("two"))
                         .build());
  ASSERT_FALSE(archive);
  EXPECT_THAT(archive.error(), StartsWith("lectura zip: "));
}

TEST(OpenArchive, AdmitsValidThemesInByteOrderAndDropsTheRestSilently) {
  const std::string scene = R"({"html":"scene.html","css":"scene.css"})";
  ZipBuilder b = with_documents();
  // Theme ids sort as "10" < "9" because '1' < '9'.
  for (std::string dir : {"b", "a", "9", "10"}) b.add_deflated("themes/" + dir + "/theme.json", bytes_of(theme_json(dir)));
  b.add_stored("themes/s/theme.json", bytes_of(theme_json("s", scene)))
      .add_stored("themes/s/scene.html", bytes_of("\xEF\xBB\xBF<p>ok</p>"))
      .add_stored("themes/s/scene.css", bytes_of("p{} \xE2\x82 \xFF"))
      .add_stored("themes\\w\\theme.json", bytes_of(theme_json("w")))  // backslashes become slashes
      .add_stored("themes//theme.json", bytes_of(theme_json("")))       // empty directory name: id cannot match
      .add_stored("themes/bom/theme.json", bytes_of("\xEF\xBB\xBF" + theme_json("bom")))
      .add_stored("themes/notjson/theme.json", bytes_of("{\"id\":"))
      .add_stored("themes/wrong/theme.json", bytes_of(theme_json("other")))
      .add_stored("themes/nested/sub/theme.json", bytes_of(theme_json("nested")))
      .add_stored("themes/noscene/theme.json", bytes_of(theme_json("noscene", scene)))
      .add_stored("themes/big/theme.json", bytes_of(theme_json("big")))
      .add_deflated("themes/big/pad.bin", Bytes(2'097'152, 0));
  // Dropped without error: the empty directory name, the theme.json with a byte-order mark, the
  // cut-off JSON, the mismatched id, the theme one level too deep, the scene whose files are
  // absent, and "big", whose descriptor plus a 2,097,152-byte pad exceeds its 2 MiB directory.
  auto archive = open_zip(b.build());
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_THAT(theme_ids(*archive), ElementsAre("10", "9", "a", "b", "s", "w"));
  // Index 4 is "s" in the order 10, 9, a, b, s, w.
  const Theme& s = archive->themes[4];
  ASSERT_TRUE(s.scene);
  // scene.html keeps its byte-order mark.
  EXPECT_EQ(s.scene->html, "\xEF\xBB\xBF<p>ok</p>");
  // In the CSS, the incomplete E2 82 sequence and the lone FF each become one U+FFFD.
  EXPECT_EQ(s.scene->css, "p{} \xEF\xBF\xBD \xEF\xBF\xBD");
  EXPECT_FALSE(archive->themes[0].scene);
}

TEST(OpenArchive, AnArchiveWithoutMediaOrThemesGivesEmptyCollections) {
  auto archive = open_zip(with_documents().build());
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_THAT(archive->media, IsEmpty());
  EXPECT_THAT(archive->themes, IsEmpty());
}

struct FailureCase {
  std::string label;
  std::function<Bytes()> file;
  std::string text;
};

// Seals with the same key and chunk size as open_zip, so rows can call open_archive directly.
Bytes sealed(const ZipBuilder& b) { return seal(b.build(), key, 4096); }

TEST(OpenArchive, EachKindOfDamageGivesItsText) {
  auto with = [](ZipEntry e) { return sealed(with_documents().add(std::move(e))); };
  // The rows show that a container error passes through unchanged, and that an ignored name is
  // still checked for encryption and CRC. They also show that a missing manifest is reported
  // before a missing chat, and that a damaged entry is reported before a missing document.
  std::vector<FailureCase> cases = {
      {"container failure, unchanged", [] { return Bytes(50, 0); }, "archivo truncado (header)"},
      {"empty payload", [] { return seal({}, key); },
       "zip interno inválido: not a zip archive (no end of central directory record)"},
      {"payload that is not a ZIP archive", [] { return seal(pattern_bytes(5000), key); },
       "zip interno inválido: not a zip archive (no end of central directory record)"},
      {"central directory outside the payload", [] { return sealed(with_documents().central_offset(1 << 30)); },
       "zip interno inválido: central directory outside the payload"},
      {"Unicode path field that does not match its name",
       [&] {
         return with(changed(entry("media/a.jpg", "a"), [](ZipEntry& e) {
           // The two entries from with_documents come first, so this third record is reported as
           // #2.
           e.unicode_path = UnicodePathField{.name = "media/b.jpg", .crc = 99, .version = 1};
         }));
       },
       "zip interno inválido: Unicode path field of central directory record #2 does not match its name"},
      {"encrypted entry of an ignored name",
       [&] { return with(changed(entry("notes.txt", "n"), [](ZipEntry& e) { e.encrypted = true; })); },
       "entrada zip: 'notes.txt' is encrypted"},
      {"bzip2 entry", [&] { return with(changed(entry("media/a.jpg", "a"), [](ZipEntry& e) { e.method = zip_bzip2; })); },
       "entrada zip: 'media/a.jpg': compression method 12 is not supported"},
      {"damaged local header",
       [&] { return with(changed(entry("media/a.jpg", "a"), [](ZipEntry& e) { e.local_signature = 0; })); },
       "entrada zip: 'media/a.jpg': damaged local header"},
      {"wrong CRC in an ignored entry", [&] { return with(changed(entry("x/y", "y"), [](ZipEntry& e) { e.crc = 5; })); },
       "lectura zip: 'x/y': CRC-32 mismatch"},
      {"wrong CRC in a directory entry",
       [&] { return with(changed(entry("media/sub/", "", zip_stored), [](ZipEntry& e) { e.crc = 5; })); },
       "lectura zip: 'media/sub/': CRC-32 mismatch"},
      {"wrong CRC in a file of a directory without descriptor",
       [&] { return with(changed(entry("themes/a/sub/theme.json", "{}"), [](ZipEntry& e) { e.crc = 5; })); },
       "lectura zip: 'themes/a/sub/theme.json': CRC-32 mismatch"},
      {"damaged deflate data",
       [&] { return with(changed(entry("chat.json", "[]"), [](ZipEntry& e) { e.stored_bytes = Bytes{0xFF}; })); },
       "lectura zip: 'chat.json': damaged deflate data"},
      {"chat.json claiming far more than it inflates to",
       [&] {
         return with(changed(entry("chat.json", ""), [](ZipEntry& e) {
           // The entry claims 300 MiB but its 400000 bytes of data inflate to far less.
           e.data = pattern_bytes(400'000);
           e.size = std::uint64_t{300} << 20;
         }));
       },
       "lectura zip: 'chat.json': inflated data shorter than its size"},
      {"neither manifest nor chat", [] { return sealed(ZipBuilder().add_stored("media/a.jpg", bytes_of("a"))); },
       "falta manifest.json"},
      {"chat without manifest", [] { return sealed(ZipBuilder().add_stored("chat.json", bytes_of("[]"))); },
       "falta manifest.json"},
      {"manifest without chat, whatever its themes",
       [] {
         return sealed(ZipBuilder()
                           .add_stored("manifest.json", bytes_of("{}"))
                           .add_stored("themes/a/theme.json", bytes_of(theme_json("a")))
                           .add_stored("themes/b/theme.json", bytes_of("[")));
       },
       "falta chat.json"},
      {"chat only under names that are not the chat's",
       [] {
         return sealed(ZipBuilder()
                           .add_stored("manifest.json", bytes_of("{}"))
                           .add_stored("./chat.json", bytes_of("[]"))
                           .add_stored("/chat.json", bytes_of("[]"))
                           .add_stored("Chat.json", bytes_of("[]")));
       },
       "falta chat.json"},
      {"a damaged entry fails before a missing manifest",
       [] { return sealed(ZipBuilder().add(changed(entry("z", "z"), [](ZipEntry& e) { e.encrypted = true; }))); },
       "entrada zip: 'z' is encrypted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // c.file() is already sealed, so it goes straight to open_archive.
    auto archive = open_archive(c.file(), key);
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.error(), c.text);
  }
}

// The themes of one keepsake are bounded together, counted on the sizes of
// the directory before anything is inflated; each directory here stays
// within its own 2 MiB.
TEST(OpenArchive, ThemesBeyondTheirTotalBoundsFailTheOpen) {
  // 2 MiB is 2,097,152 bytes. The static_assert guarantees that whole 2 MiB directories fill the
  // total exactly.
  constexpr std::size_t directory_bound = 2'097'152;
  static_assert(max_theme_bytes % directory_bound == 0);
  // A valid theme whose directory holds exactly `size` bytes.
  auto add_theme = [](ZipBuilder& b, const std::string& dir, std::size_t size) {
    // When size exceeds the descriptor, a fill file brings the directory to exactly size bytes;
    // with size 0 only the descriptor is added.
    const std::string descriptor = theme_json(dir);
    b.add_deflated("themes/" + dir + "/theme.json", bytes_of(descriptor));
    if (size > descriptor.size()) b.add_deflated("themes/" + dir + "/fill", Bytes(size - descriptor.size(), 0));
  };
  // max_theme_bytes / 2 MiB directories of exactly 2 MiB each, which sum to max_theme_bytes.
  auto full_directories = [&] {
    ZipBuilder b = with_documents();
    for (std::size_t i = 0; i < max_theme_bytes / directory_bound; ++i) add_theme(b, "t" + std::to_string(i), directory_bound);
    return b;
  };
  auto directories = [&](std::size_t n) {
    // n minimal themes, well within the byte total, for testing the directory count.
    ZipBuilder b = with_documents();
    for (std::size_t i = 0; i < n; ++i) add_theme(b, "t" + std::to_string(i), 0);
    return b;
  };
  const std::string too_large = "los temas exceden 8 MiB en total";
  const std::string too_many = "más de 64 directorios de temas";
  struct Case {
    std::string label;
    std::function<ZipBuilder()> zip;
    std::string text;  // empty: opens with `themes` themes
    std::size_t themes = 0;
  };
  // One extra byte breaks the total whether it goes in a new directory or under t0/sub, so deeper
  // files count toward the total. A backslash name counts as one more directory. Media, a file
  // directly under themes/, and a directory entry do not count. A 1 GiB claimed size is refused
  // from the recorded sizes alone. An earlier CRC error outranks a directory count of
  // max_theme_directories + 1.
  const std::vector<Case> cases = {
      {"directories at their largest up to the total", full_directories, "", max_theme_bytes / directory_bound},
      {"one byte more, in another directory",
       [&] { return full_directories().add_stored("themes/x/extra", bytes_of("x")); }, too_large},
      {"one byte more, in a subdirectory of a full one",
       [&] { return full_directories().add_stored("themes/t0/sub/x", bytes_of("x")); }, too_large},
      {"as many directories as allowed", [&] { return directories(max_theme_directories); }, "",
       max_theme_directories},
      {"one directory more, named with backslashes",
       [&] { return directories(max_theme_directories).add_stored("themes\\z\\theme.json", bytes_of("{}")); },
       too_many},
      {"names that are not theme files do not count",
       [&] {
         return full_directories()
             .add_deflated("media/big.bin", Bytes(max_theme_bytes, 0))
             .add_deflated("themes/loose", Bytes(max_theme_bytes, 0))
             .add_stored("themes/t0/", {});
       },
       "", max_theme_bytes / directory_bound},
      {"a size claimed past the total is refused before it is inflated",
       [&] {
         return with_documents().add(changed(entry("themes/a/theme.json", "{}"), [](ZipEntry& e) {
           e.size = std::uint64_t{1} << 30;
         }));
       },
       too_large},
      {"an earlier damaged entry comes first",
       [&] {
         ZipBuilder b = with_documents();
         b.add(changed(entry("media/a.jpg", "a"), [](ZipEntry& e) { e.crc = 5; }));
         for (std::size_t i = 0; i <= max_theme_directories; ++i) add_theme(b, "t" + std::to_string(i), 0);
         return b;
       },
       "lectura zip: 'media/a.jpg': CRC-32 mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto archive = open_zip(c.zip().build());
    if (c.text.empty()) {
      ASSERT_TRUE(archive) << archive.error();
      EXPECT_EQ(archive->themes.size(), c.themes);
    } else {
      ASSERT_FALSE(archive);
      EXPECT_EQ(archive.error(), c.text);
    }
  }
}

TEST(OpenArchive, TruncatedPayloadsFailAsZipArchives) {
  Bytes zip = with_documents().add_deflated("media/a.jpg", bytes_of(std::string(500, 'a'))).build();
  // Cut lengths are 0, 7, 14 and so on below the full size. seal wraps each cut into a good
  // container, so every one fails with a ZIP error.
  for (std::size_t n = 0; n < zip.size(); n += 7) {
    Bytes cut(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(n));
    auto archive = open_zip(cut);
    ASSERT_FALSE(archive) << "cut at " << n;
    EXPECT_THAT(archive.error(), StartsWith("zip interno inválido: ")) << "cut at " << n;
  }
}

}  // namespace
}  // namespace zelvanto
