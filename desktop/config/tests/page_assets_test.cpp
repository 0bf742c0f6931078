// The page build as the program embeds it: the file names the page's links
// rely on, and every file the start page and the stylesheet refer to.
#include "zelvanto/app_config.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace zelvanto::config {
namespace {

// The build puts an eight-character content hash after each stem under /assets/.
const std::string hash = "-[A-Za-z0-9_-]{8}\\.";

std::string text_of(std::string_view key) {
    const auto asset = shell::resolve_asset(embedded_assets(), key);
    EXPECT_TRUE(asset && asset->key == key) << key;
    return asset ? std::string(asset->bytes.begin(), asset->bytes.end()) : std::string();
}

std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
    return found;
}

// A reference from the start page or the stylesheet, as the key it must find.
std::string key_of(const std::string& reference) {
    return reference.starts_with("./") ? reference.substr(1) : reference;
}

TEST(PageAssets, KeysAreTheFixedNamesAndHashedStems) {
    const std::vector<std::string> fixed = {"/apple-touch-icon.png", "/favicon-32.png", "/icon-192.png",
                                            "/icon-512.png",         "/icon.svg",       "/index.html",
                                            "/orba.ico"};
    const std::vector<std::pair<std::string, std::regex>> hashed = {
        {"stylesheet", std::regex("/assets/index" + hash + "css")},
        {"Fraunces", std::regex("/assets/fraunces-600" + hash + "woff2")},
        {"Nunito Sans", std::regex("/assets/nunito-sans" + hash + "woff2")},
        {"doodle tile", std::regex("/assets/doodle-tile" + hash + "svg")},
    };
    const std::regex script("/assets/[a-z]+" + hash + "js");

    std::vector<std::string> root;
    std::vector<int> found(hashed.size());
    int scripts = 0;
    for (const auto& [key, asset] : embedded_assets().assets) {
        if (key.find('/', 1) == std::string::npos) {
            root.push_back(key);
            continue;
        }
        bool named = false;
        for (std::size_t i = 0; i < hashed.size(); ++i) {
            if (std::regex_match(key, hashed[i].second)) {
                ++found[i];
                named = true;
            }
        }
        if (std::regex_match(key, script)) {
            ++scripts;
            named = true;
        }
        EXPECT_TRUE(named) << "unexpected asset " << key;
    }
    EXPECT_EQ(root, fixed);  // the map iterates by key
    for (std::size_t i = 0; i < hashed.size(); ++i) EXPECT_EQ(found[i], 1) << hashed[i].first;
    EXPECT_GE(scripts, 1);
}

TEST(PageAssets, EverythingThePageRefersToIsEmbedded) {
    const std::string page = text_of("/index.html");
    EXPECT_NE(page.find("<html lang=\"es\">"), std::string::npos);

    // In document order: the three icons, the module script, then the stylesheet.
    const auto references = matches(page, std::regex("(?:src|href)=\"([^\"]*)\""));
    const std::vector<std::string> expected = {"\\./icon\\.svg", "\\./favicon-32\\.png", "\\./apple-touch-icon\\.png",
                                               "/assets/index" + hash + "js", "/assets/index" + hash + "css"};
    ASSERT_EQ(references.size(), expected.size()) << page;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(std::regex_match(references[i], std::regex(expected[i]))) << references[i];
        // An unknown path would answer index.html; each must find its own file.
        text_of(key_of(references[i]));
    }

    // The stylesheet's two font faces and the tile.
    const std::string stylesheet = text_of(key_of(references.back()));
    const auto urls = matches(stylesheet, std::regex("url\\(\"?([^\")]*)\"?\\)"));
    ASSERT_EQ(urls.size(), 3u) << stylesheet;
    for (const auto& url : urls) {
        EXPECT_TRUE(url.starts_with("/assets/")) << url;
        text_of(url);
    }
}

}  // namespace
}  // namespace zelvanto::config
