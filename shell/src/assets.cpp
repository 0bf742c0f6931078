/*
 * Serves the page's embedded files: resolve_asset turns a request path into candidate keys, looks
 * each up in the asset map, and for the first key present decompresses its stored Brotli stream
 * with decompress and labels it with mime_type_for. Nothing is cached, so every call decodes the
 * stored stream again and returns fresh bytes.
 */
#include "zelvanto/shell_context.hpp"
#include "zelvanto/text.hpp"

#include <brotli/decode.h>

#include <array>
#include <optional>

namespace zelvanto::shell {
namespace {

std::expected<std::vector<std::uint8_t>, std::string> decompress(std::string_view key, const CompressedAsset& asset) {
    // The output buffer is sized to the recorded plain size, and `size` goes in as that capacity
    // and comes back as the number of bytes written.
    std::vector<std::uint8_t> plain(asset.plain_size);
    std::size_t size = plain.size();
    // A stream longer than recorded fails as "needs more output", a shorter
    // one by its size.
    const auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size, plain.data());
    // Success alone would accept a stream that decodes to fewer bytes than recorded, so the
    // written size must equal the buffer size as well.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != plain.size()) {
        return std::unexpected("embedded asset " + std::string(key) + " does not decode");
    }
    return plain;
}

}  // namespace

std::string_view mime_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".avif", "image/avif"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".txt", "text/plain"},
        {".wasm", "application/wasm"},
    }};
    // The extension comes from the last path segment only, so "/v1.2/app" has none; it is
    // lowercased before lookup, e.g. "/img/Logo.PNG" gives ".png" and then "image/png".
    const auto slash = key.rfind('/');
    const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string extension(name.substr(dot));
        for (char& c : extension) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        for (const auto& [ext, type] : types) {
            if (ext == extension) return type;
        }
    }
    // Used when there is no dot or the extension is not in the table.
    return "application/octet-stream";
}

std::expected<Asset, std::string> resolve_asset(const AssetSet& assets, std::string_view request_path) {
    // Only one trailing slash is dropped, so "/docs/" becomes "/docs" and later tries
    // "docs/index.html".
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = text::percent_decode(request_path);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";

    // For "/about" the keys tried are "/about", "/about.html", "/about/index.html" and
    // "/index.html", so any unmatched path answers with index.html when that key exists.
    for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        const std::string key = "/" + candidate;
        const auto found = assets.assets.find(key);
        if (found == assets.assets.end()) continue;
        auto bytes = decompress(key, found->second);
        // The first key found decides: a stream that fails to decode is an error, not a reason to
        // try the next candidate.
        if (!bytes) return std::unexpected(bytes.error());
        return Asset{key, std::move(*bytes), std::string(mime_type_for(key))};
    }
    // Reached only when even "/index.html" is absent.
    return std::unexpected("no embedded asset answers " + std::string(request_path));
}

}  // namespace zelvanto::shell
