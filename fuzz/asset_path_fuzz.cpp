// Asset resolution for any request path over a small set of pages: it
// answers one of the set's keys, or fails.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "test_files.hpp"
#include "zelvanto/shell_context.hpp"

namespace {

// Builds the set once per process. Each key's stream is test_files::brotli of the key itself,
// paired with the key's length, so a resolved asset whose bytes equal its key shows that the right
// stream was decompressed.
const zelvanto::shell::AssetSet& assets() {
  static const auto streams = [] {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    for (std::string_view key : {"/index.html", "/about.html", "/docs/index.html", "/assets/app.js", "/%41.txt",
                                 "/\xc3\xa9.svg"}) {
      out.emplace_back(std::string(key), zelvanto::test_files::brotli(key));
    }
    return out;
  }();
  static const auto set = [] {
    zelvanto::shell::AssetSet set;
    for (const auto& [key, stream] : streams) set.assets.emplace(key, zelvanto::shell::CompressedAsset{stream, key.size()});
    return set;
  }();
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  auto asset = zelvanto::shell::resolve_asset(assets(), path);
  if (!asset) __builtin_trap();  // index.html always answers
  // The answer must be one of the set's own keys, never a key made from the request path.
  if (!assets().assets.contains(asset->key)) __builtin_trap();
  if (std::string_view(reinterpret_cast<const char*>(asset->bytes.data()), asset->bytes.size()) != asset->key) {
    __builtin_trap();
  }
  (void)zelvanto::shell::mime_type_for(asset->key);
  return 0;
}
