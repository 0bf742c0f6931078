/*
 * Tests open_result_json, which writes the answer to an open: the given id, the manifest and chat
 * rewritten compactly with object keys sorted by bytes, the media names sorted, and the themes in
 * their own order. The tests pin the exact text, what counts as a document that does not parse,
 * the 127-level nesting limit and a bound on the memory used while writing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "peak_memory.hpp"
#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {
namespace {

// The documents are views, so the record keeps their bytes in its storage.
Archive archive_with(std::string_view manifest, std::string_view chat) {
  auto documents = std::make_shared<std::pair<Bytes, Bytes>>(Bytes(manifest.begin(), manifest.end()),
                                                             Bytes(chat.begin(), chat.end()));
  Archive archive;
  // The views point into the pair the shared pointer owns on the heap, so returning the Archive by
  // value leaves them valid.
  archive.manifest_bytes = documents->first;
  archive.chat_bytes = documents->second;
  archive.storage = documents;
  return archive;
}

// Expected text: the later of the two a keys wins and its keys come out as b then z; Zeta sorts
// before a and title because upper-case letters have lower bytes; media names sort by bytes, the
// one with a byte above 0x7f last; theme keys keep a fixed order, doodleOpacity 1.0 prints as 1,
// an unset hint as an empty string and no scene as null.
TEST(BackendOpenResult, KeysComeInTheAnswersOrderAndDocumentsAreRewrittenInByteOrder) {
  static const std::uint8_t media_bytes[] = {1, 2, 3};
  Archive archive = archive_with(R"({ "title": "Viaje", "Zeta": 1, "a": [1, 2.5, -3], "a": {"z": null, "b": true} })",
                                 R"({"messages":[{"ts":1700000000000,"id":"1","text":"hola \"tú\""}]})");
  archive.media = {{"b.png", media_bytes}, {"a b.jpg", media_bytes}, {"\xc3\xa9.txt", media_bytes}};

  Theme noche;
  noche.id = "noche";
  noche.label = "Noche";
  noche.hint = "Oscuro";
  noche.palettes = {{"azul", "Azul", "dark", {{"wa-bg", "#102030"}, {"text", "#ffffff"}}, 0.25},
                    {"gris", "Gris", "light", {{"wa-in", "#eeeeee"}}, 1.0}};
  noche.defaultPalette = "gris";
  noche.metrics = {{"bubble-in-radius", 12.5}, {"bubble-blur", 0}};
  noche.scene = Scene{"<div>\xef\xbf\xbd</div>", "div{color:red}"};
  Theme plano;
  plano.id = "plano";
  plano.label = "Plano";
  plano.palettes = {{"p", "P", "light", {{"text", "#000000"}}, 0.0}};
  plano.defaultPalette = "p";
  archive.themes = {noche, plano};

  auto answer = open_result_json(archive, "00c00f17f1675104");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer,
            R"({"id":"00c00f17f1675104",)"
            R"("manifest":{"Zeta":1,"a":{"b":true,"z":null},"title":"Viaje"},)"
            R"("chat":{"messages":[{"id":"1","text":"hola \"tú\"","ts":1700000000000}]},)"
            R"("media":["a b.jpg","b.png","é.txt"],)"
            R"("themes":[{"id":"noche","label":"Noche","hint":"Oscuro","palettes":[)"
            R"({"id":"azul","label":"Azul","appearance":"dark","colors":{"text":"#ffffff","wa-bg":"#102030"},"doodleOpacity":0.25},)"
            R"({"id":"gris","label":"Gris","appearance":"light","colors":{"wa-in":"#eeeeee"},"doodleOpacity":1}],)"
            R"("defaultPalette":"gris","metrics":{"bubble-blur":0,"bubble-in-radius":12.5},)"
            R"("scene":{"html":"<div>�</div>","css":"div{color:red}"}},)"
            R"({"id":"plano","label":"Plano","hint":"","palettes":[)"
            R"({"id":"p","label":"P","appearance":"light","colors":{"text":"#000000"},"doodleOpacity":0}],)"
            R"("defaultPalette":"p","metrics":{},"scene":null}]})");
}

// Any JSON value is a valid document: blanks around it vanish, the largest 64-bit unsigned integer
// is kept digit for digit and 1e2 is written as 100.
TEST(BackendOpenResult, AnyJsonValueIsAcceptedAndAnEmptyArchiveHasEmptyLists) {
  auto answer = open_result_json(archive_with(" 42 ", "[\"a\",18446744073709551615,-1,1e2,0.1]\r\n\t"), "0123456789abcdef");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer,
            R"({"id":"0123456789abcdef","manifest":42,"chat":["a",18446744073709551615,-1,100,0.1],)"
            R"("media":[],"themes":[]})");
}

// Each failing document yields its file name, then a description; the byte-order mark, text after
// the value, an empty text and nesting of 128 levels all fail, and when both documents fail the
// manifest is the one reported.
TEST(BackendOpenResult, ADocumentThatDoesNotParseNamesItsFile) {
  struct Case {
    std::string manifest;
    std::string chat;
    std::string prefix;
  };
  const Case cases[] = {
      {"\xef\xbb\xbf{}", "{}", "manifest.json inválido: "},  // byte-order mark
      {"{} x", "{}", "manifest.json inválido: "},           // text after the value
      {"", "{}", "manifest.json inválido: "},
      {"{", "{", "manifest.json inválido: "},                 // the manifest fails first
      {"{}", "{\"messages\":[}", "chat.json inválido: "},
      {"{}", std::string(128, '[') + std::string(128, ']'), "chat.json inválido: "},
  };
  for (const auto& c : cases) {
    auto answer = open_result_json(archive_with(c.manifest, c.chat), "0123456789abcdef");
    ASSERT_FALSE(answer.has_value()) << c.manifest << " / " << c.chat;
    EXPECT_TRUE(answer.error().starts_with(c.prefix)) << answer.error();
    EXPECT_GT(answer.error().size(), c.prefix.size()) << "the reader's description follows";
  }
}

// 127 levels is the deepest that parses; with one more the previous test fails, and the nested
// arrays come back unchanged.
TEST(BackendOpenResult, NestingOfExactly127LevelsParses) {
  std::string deep = std::string(127, '[') + std::string(127, ']');
  auto answer = open_result_json(archive_with("{}", deep), "0123456789abcdef");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_NE(answer->find(deep), std::string::npos);
}

// The answer costs about the size of the documents' text, not the many
// times of a parsed tree, nor a copy of every run of brackets or blanks:
// many tiny objects, a chat of blanks, and messages whose keys all come out
// of order inside a chat whose own keys do too (held once more while sorted).
TEST(BackendOpenResult, WritingTheAnswerCostsAboutTheSizeOfTheDocuments) {
  if (!testsupport::peak_memory_is_meaningful()) GTEST_SKIP() << "a sanitized allocator";
  std::string items = "[";
  // About 4 Mi empty objects, some 12 MiB of text; blanks are an 8 MiB run that the answer drops,
  // hence its tighter bound.
  for (std::size_t i = 0; i < (std::size_t{4} << 20); ++i) items += i == 0 ? "{}" : ",{}";
  items += "]";
  const std::string blanks = "[" + std::string(std::size_t{8} << 20, ' ') + "]";
  std::string messages = R"({"messages":[)";
  // 100000 messages whose keys ts, sender, kind, id, text sort to id, kind, sender, text, ts,
  // inside a chat whose messages key sorts after chatName.
  for (std::size_t i = 0; i < 100000; ++i) {
    messages += (i == 0 ? "" : ",") + (R"({"ts":)" + std::to_string(i) + R"(,"sender":"Ana","kind":"text","id":")" +
                                       std::to_string(i) + R"(","text":"hola"})");
  }
  messages += R"(],"chatName":"Viaje"})";
  const struct {
    const char* label;
    const std::string& chat;
    double at_most;  // peak growth per byte of the chat
  } cases[] = {{"many tiny objects", items, 1.5}, {"blanks", blanks, 0.25}, {"keys out of order", messages, 2.5}};
  for (const auto& c : cases) {
    const Archive archive = archive_with("{}", c.chat);
    const std::size_t growth = testsupport::peak_growth_kib([&] {
      auto answer = open_result_json(archive, "0123456789abcdef");
      ASSERT_TRUE(answer.has_value()) << answer.error();
    });
    // growth is in KiB, so it is scaled to bytes before the per-byte bound of each case is
    // applied.
    EXPECT_LT(growth * 1024.0, c.at_most * c.chat.size()) << c.label << ": " << growth << " KiB for " << c.chat.size() << " bytes";
  }
}

}  // namespace
}  // namespace zelvanto::desktop
