// Reading an archive file whole, for open_zelvanto_path.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "payload_buffer.hpp"

namespace zelvanto::desktop::detail {

// The whole file at `path` (taken as it is; a relative path resolves against
// the working directory), or "no se pudo leer el archivo: " and the system's
// description of the failure. The bytes land in a buffer advised for huge
// pages: faulting in fresh 4 KiB pages costs more than reading a large file.
std::expected<PayloadBuffer, std::string> read_archive_file(std::string_view path);

}  // namespace zelvanto::desktop::detail
