#include "zelvanto/shell_context.hpp"

#include "test_files.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace zelvanto::shell {
namespace {

using test_files::bytes_of;

using test_files::brotli;

// An asset set over streams this fixture owns; each file's content is its key.
class ShellAssets : public ::testing::Test {
protected:
    void add(const std::string& key) { add(key, key); }
    void add(const std::string& key, std::string_view plain) {
        streams_.push_back(brotli(plain));
        set_.assets[key] = CompressedAsset{streams_.back(), plain.size()};
    }
    AssetSet set_;
    std::deque<std::vector<std::uint8_t>> streams_;
};

TEST_F(ShellAssets, ResolvesInTheDocumentedOrder) {
    for (const char* key : {"/index.html", "/about.html", "/docs/index.html", "/docs/index", "/assets/app.js",
                            "/a b.txt", "/percent%41.txt", "/café.css"}) {
        add(key);
    }
    const struct {
        const char* request;
        const char* key;
    } cases[] = {
        {"", "/index.html"},                        // empty path
        {"/", "/index.html"},                       // only the trailing '/'
        {"/index.html", "/index.html"},
        {"/assets/app.js", "/assets/app.js"},       // the path itself
        {"/assets/app.js/", "/assets/app.js"},      // one trailing '/' dropped
        {"/assets/app.js//", "/index.html"},        // ...but only one
        {"/about", "/about.html"},                  // path + ".html"
        {"/docs", "/docs/index.html"},              // path + "/index.html"
        {"/docs/", "/docs/index.html"},
        {"/docs/index", "/docs/index"},             // an exact key wins over path + ".html"
        {"/a%20b.txt", "/a b.txt"},                 // percent-decoded
        {"/caf%C3%A9.css", "/café.css"},
        {"/percent%2541.txt", "/percent%41.txt"},   // decoded once, not twice
        {"/percent%41.txt", "/index.html"},
        {"/Assets/App.js", "/index.html"},          // keys are case-sensitive
        {"/no/such/file.png", "/index.html"},       // nothing else answers
        {"/bad%zz", "/index.html"},                 // a broken escape stays as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto asset = resolve_asset(set_, c.request);
        ASSERT_TRUE(asset) << asset.error();
        EXPECT_EQ(asset->key, c.key);
        EXPECT_EQ(asset->bytes, bytes_of(c.key));
    }
}

TEST_F(ShellAssets, AnswersTheContentTypeOfTheKeyThatAnswered) {
    add("/index.html");
    add("/assets/app.js");
    add("/assets/font.woff2");
    add("/icon.SVG");
    add("/data.bin");
    EXPECT_EQ(resolve_asset(set_, "/assets/app.js")->mime_type, "text/javascript");
    EXPECT_EQ(resolve_asset(set_, "/elsewhere")->mime_type, "text/html");
    EXPECT_EQ(resolve_asset(set_, "/assets/font.woff2")->mime_type, "font/woff2");
    EXPECT_EQ(resolve_asset(set_, "/icon.SVG")->mime_type, "image/svg+xml");
    EXPECT_EQ(resolve_asset(set_, "/data.bin")->mime_type, "application/octet-stream");
}

TEST_F(ShellAssets, DecompressesEveryRequestAnew) {
    add("/index.html", "<p>start</p>");
    auto first = resolve_asset(set_, "/");
    ASSERT_TRUE(first);
    first->bytes.assign(3, 'x');  // a caller's changes do not reach the set
    EXPECT_EQ(resolve_asset(set_, "/")->bytes, bytes_of("<p>start</p>"));
}

TEST_F(ShellAssets, FailsWhenNothingAnswersOrAStreamIsDamaged) {
    add("/app.js", "console.log(1)");
    EXPECT_FALSE(resolve_asset(set_, "/missing"));  // no index.html to fall back on

    add("/index.html", "<p>start</p>");
    set_.assets["/index.html"].plain_size += 1;  // recorded size does not match the stream
    EXPECT_FALSE(resolve_asset(set_, "/"));
    set_.assets["/index.html"].plain_size -= 2;
    EXPECT_FALSE(resolve_asset(set_, "/"));

    const std::vector<std::uint8_t> garbage{0xFF, 0xFF, 0xFF, 0xFF};
    set_.assets["/app.js"] = CompressedAsset{garbage, 14};
    const auto damaged = resolve_asset(set_, "/app.js");
    ASSERT_FALSE(damaged);
    EXPECT_NE(damaged.error().find("/app.js"), std::string::npos);
}

}  // namespace
}  // namespace zelvanto::shell
