// The scheme handler: any request URI against one open archive. An answer is
// 200 exactly when the decoded name is an entry, with that entry's bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zelvanto/backend.hpp"
#include "zelvanto/text.hpp"

namespace {

// Key of the one archive in the shared state; the second URI of each run names it, so the handler
// finds this archive.
constexpr std::string_view id = "00c00f17f1675104";

zelvanto::desktop::Opened& opened() {
  static zelvanto::desktop::Opened state;
  // Filled once, on the first call; every later run reuses the same archive.
  static bool filled = [] {
    auto names = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
        "photo 1.JPG", "a.png", "/a.png", "sub/a.png", "a%G1.png", "a+b.txt", "\xc3\xa9.gif",
        "\xef\xbf\xbd.ogg", std::string("nul\0.pdf", 8), "%A"});
    zelvanto::Archive archive;
    for (const auto& name : *names) {
      // Each entry's bytes are a view of its own name's characters, so the names must outlive the
      // archive: storage keeps the shared vector alive after this lambda returns.
      archive.media.emplace(name, zelvanto::ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    }
    archive.storage = names;
    state.insert(std::string(id), std::move(archive));
    return true;
  }();
  (void)filled;
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvanto;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string name = desktop::decode_entry_name(input);
  // Whatever the input, its decoded name must be valid UTF-8.
  if (!utf8::is_valid(name)) __builtin_trap();
  // Each input is tried twice: as a whole URI, and as the path under this archive's address.
  for (const std::string& uri : {std::string(input), "zelvanto://localhost/" + std::string(id) + "/" + std::string(input)}) {
    const HttpResponse response = desktop::handle_archive_request(uri, opened());
    if (response.status == 200) {
      if (response.headers.size() != 1 || response.headers[0].first != "Content-Type") __builtin_trap();
      // Each entry's bytes are its own name.
      auto found = opened().lookup(id, [&](const Archive* a) { return a->media.contains(std::string(response.body.begin(), response.body.end())); });
      if (!found) __builtin_trap();
    } else if (response.status != 404 || !response.body.empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
