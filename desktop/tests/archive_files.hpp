// Builds .zelvanto files for the backend's tests, sealed under the build's
// master key so the commands open them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "container_writer.hpp"
#include "zelvanto/master_key.hpp"
#include "zip_builder.hpp"

namespace zelvanto::desktop::testing {

inline ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct ArchiveContent {
  std::string manifest = R"({"title":"Viaje","meSender":"Ana","participants":["Ana","Luis"]})";
  std::string chat = R"({"messages":[]})";
  // Full entry names ("media/a.png", "themes/x/theme.json") and their contents.
  std::vector<std::pair<std::string, std::string>> entries;
};

inline Bytes archive_file(const ArchiveContent& content) {
  testsupport::ZipBuilder zip;
  zip.add_deflated("manifest.json", as_bytes(content.manifest));
  zip.add_deflated("chat.json", as_bytes(content.chat));
  for (const auto& [name, data] : content.entries) zip.add_stored(name, as_bytes(data));
  return testsupport::seal(zip.build(), testsupport::key_from_hex(build::master_key_hex));
}

}  // namespace zelvanto::desktop::testing
