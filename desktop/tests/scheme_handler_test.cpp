/*
 * Tests handle_archive_request, which maps a request path or URL to a media entry of an opened
 * archive, and content_type_for, which picks a Content-Type from a name's extension. The fixture
 * opens one archive under a fixed id, and each media entry's bytes are its own name, so a response
 * body shows which entry was chosen. Served paths must give 200 with a single Content-Type header.
 * Every other path must give a bare 404 and leave the table unchanged, and closing the archive
 * stops it being served.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {
namespace {

// The 404 cases derive an upper-cased form and a one-character-shorter form of this id, and
// neither may match it.
constexpr std::string_view id = "00c00f17f1675104";

// One open archive whose media body is each entry's own name, so a response
// shows which entry was served.
class BackendSchemeHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string names[] = {"photo 1.JPG", "a.png",    "/a.png",   "sub/a.png", "a%G1.png", "a%+5.png",
                                 "a%4",         "a+b.txt",  "png",      "name.",     "v.mp4",    "%A",
                                 "\xc3\xa9.gif", "\xef\xbf\xbd\xef\xbf\xbd.ogg", std::string("nul\0.pdf", 8)};
    // The names live in shared storage that the archive holds, so the ByteViews into them stay
    // valid for as long as the archive does.
    auto storage = std::make_shared<std::vector<std::string>>(std::begin(names), std::end(names));
    Archive archive;
    for (const auto& name : *storage) {
      archive.media.emplace(name, ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    }
    archive.storage = storage;
    opened.insert(std::string(id), std::move(archive));
  }

  Opened opened;
};

struct Served {
  std::string_view path;
  std::string entry;  // "" for 404
  std::string_view content_type;
};

TEST_F(BackendSchemeHandler, ServesTheEntryThePathNames) {
  const std::string I(id);
  // Worked examples: in "/ID/%%41" the first '%' is followed by "%4", not two hex digits, so it
  // stays literal while "%41" decodes to 'A', giving the entry "%A". In "/ID/a%4" too few digits
  // follow, so the name stays "a%4".
  const Served cases[] = {
      {"/ID/photo%201.JPG", "photo 1.JPG", "image/jpeg"},
      {"//ID/a.png", "a.png", "image/png"},                      // leading slashes go
      {"///ID/a.png", "a.png", "image/png"},
      {"/ID//a.png", "/a.png", "image/png"},                     // the name keeps its own
      {"/ID/sub/a.png", "sub/a.png", "image/png"},
      {"/ID/sub%2Fa.png", "sub/a.png", "image/png"},
      {"/ID/sub%2fa.png", "sub/a.png", "image/png"},
      {"/ID/a%2Epng", "a.png", "image/png"},
      {"/ID/a%G1.png", "a%G1.png", "image/png"},                 // '%' without two digits stays
      {"/ID/a%+5.png", "a%+5.png", "image/png"},
      {"/ID/a%4", "a%4", "application/octet-stream"},
      {"/ID/%%41", "%A", "application/octet-stream"},
      {"/ID/a+b.txt", "a+b.txt", "text/plain; charset=utf-8"},  // '+' is no space
      {"/ID/png", "png", "image/png"},                           // no '.': the name is its extension
      {"/ID/name.", "name.", "application/octet-stream"},
      {"/ID/v.mp4", "v.mp4", "application/octet-stream"},
      {"/ID/%C3%A9.gif", "\xc3\xa9.gif", "image/gif"},
      {"/ID/\xc3\xa9.gif", "\xc3\xa9.gif", "image/gif"},
      {"/ID/%C0%AF.ogg", "\xef\xbf\xbd\xef\xbf\xbd.ogg", "audio/ogg"},  // overlong: U+FFFD each
      {"/ID/nul%00.pdf", std::string("nul\0.pdf", 8), "application/pdf"},
      {"/ID/a.png?size=2#top", "a.png", "image/png"},             // query and fragment not read
      {"zelvanto://localhost/ID/a.png", "a.png", "image/png"},
      {"zelvanto://localhost//ID/a.png?x", "a.png", "image/png"},
      {"http://zelvanto.localhost/ID/photo%201.JPG", "photo 1.JPG", "image/jpeg"},
      {"zelvanto:/ID/a.png", "a.png", "image/png"},
  };
  for (const auto& c : cases) {
    std::string path(c.path);
    // ID is a placeholder that keeps the table short; only its first occurrence is replaced, and
    // each path holds just one.
    path.replace(path.find("ID"), 2, I);
    HttpResponse response = handle_archive_request(path, opened);
    ASSERT_EQ(response.status, 200) << path;
    // Exactly one header is allowed, so a handler that adds any other header fails here.
    ASSERT_EQ(response.headers.size(), 1u) << path;
    EXPECT_EQ(response.headers[0].first, "Content-Type");
    EXPECT_EQ(response.headers[0].second, c.content_type) << path;
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.entry) << path;
  }
}

TEST_F(BackendSchemeHandler, AnythingElseIs404WithNoHeaderAndNoBody) {
  const std::string I(id);
  // The cases include an id that matches only after decoding, dot segments that are not collapsed,
  // escapes that decode to no stored name, and paths of about a mebibyte made of 'a', '/' or '%'.
  const std::string cases[] = {
      "",
      "/",
      "//",
      "/" + I,
      "/" + I + "/",
      "/00C00F17F1675104/a.png",                     // ids are exact
      "/%30%30c00f17f1675104/a.png",                 // and never decoded
      "/" + I.substr(1) + "/a.png",
      "/" + I + "/A.png",                            // names are case-sensitive
      "/" + I + "/../" + I + "/a.png",
      "/" + I + "/sub/../a.png",
      "/" + I + "/a.png%00",
      "/" + I + "/%FF.png",
      "/" + I + "/" + std::string(1 << 20, 'a') + ".png",
      "/" + std::string(1 << 20, '/'),
      std::string(1 << 20, '%'),
      "zelvanto://" + I + "/a.png",                  // the id is no host
      "zelvanto://localhost",
      "/nothing-open/a.png",
  };
  for (const auto& path : cases) {
    HttpResponse response = handle_archive_request(path, opened);
    EXPECT_EQ(response.status, 404) << path.substr(0, 80);
    EXPECT_TRUE(response.headers.empty());
    EXPECT_TRUE(response.body.empty());
  }
  // A failed request must neither add nor remove archives.
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(BackendSchemeHandler, AClosedArchiveIsNoLongerServed) {
  const std::string path = "/" + std::string(id) + "/a.png";
  ASSERT_EQ(handle_archive_request(path, opened).status, 200);
  close_zelvanto(id, opened);
  EXPECT_EQ(handle_archive_request(path, opened).status, 404);
  // Both the ".png" file and the extension-only name "png" are gone, so closing drops the whole
  // archive and not one entry.
  EXPECT_EQ(handle_archive_request("/" + std::string(id) + "/png", opened).status, 404);
}

TEST(BackendContentType, FollowsTheLastExtensionLowerCasedInAsciiOnly) {
  // Only the text after the last '.' counts, lower-cased in ASCII only, so non-ASCII bytes never
  // fold into a known extension. A name with no '.' is matched whole, so "PNG" matches while
  // "sub/png" does not.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a.jpg", "image/jpeg"},       {"a.JPEG", "image/jpeg"},   {"a.Png", "image/png"},
      {"a.gif", "image/gif"},        {"a.webp", "image/webp"},   {"a.mp3", "audio/mpeg"},
      {"a.m4a", "audio/mp4"},        {"a.AAC", "audio/mp4"},     {"a.ogg", "audio/ogg"},
      {"a.opus", "audio/ogg"},       {"a.wav", "audio/wav"},     {"a.pdf", "application/pdf"},
      {"a.txt", "text/plain; charset=utf-8"},
      {"a.png.txt", "text/plain; charset=utf-8"},                // the last '.' counts
      {"a.txt.png", "image/png"},
      {"PNG", "image/png"},          {"txt", "text/plain; charset=utf-8"},
      {"sub/png", "application/octet-stream"},                   // no '.': the whole name
      {"a.", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"a.mp4", "application/octet-stream"},
      {"a.vcf", "application/octet-stream"},
      {"a.jpgx", "application/octet-stream"},
      {"a.pngg", "application/octet-stream"},
      {"a.p\xc3\xa9g", "application/octet-stream"},
      {"a.\xc4\xb0", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(content_type_for(name), type) << name;
}

}  // namespace
}  // namespace zelvanto::desktop
