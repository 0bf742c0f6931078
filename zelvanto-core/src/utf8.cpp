#include "zelvanto/text.hpp"

namespace zelvanto::utf8 {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at bytes[i], or 0 when the
// bytes there are ill-formed; `subpart` then receives the length of the
// maximal subpart (at least 1) that one U+FFFD replaces.
std::size_t sequence_length(std::span<const std::uint8_t> bytes, std::size_t i, std::size_t& subpart) {
  const std::uint8_t lead = bytes[i];
  std::size_t length = 0;
  // Range of the second byte; later bytes are always 80..BF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    subpart = 1;
    return 0;
  }
  std::size_t n = 1;
  for (; n < length && i + n < bytes.size(); ++n) {
    const std::uint8_t b = bytes[i + n];
    const bool fits = n == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) break;
  }
  if (n == length) return length;
  subpart = n;
  return 0;
}

}  // namespace

std::string sanitize(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t run_start = 0;  // start of the pending run of valid bytes
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t subpart = 0;
    if (const std::size_t length = sequence_length(bytes, i, subpart)) {
      i += length;
      continue;
    }
    out.append(reinterpret_cast<const char*>(bytes.data()) + run_start, i - run_start);
    out.append(replacement);
    i += subpart;
    run_start = i;
  }
  out.append(reinterpret_cast<const char*>(bytes.data()) + run_start, bytes.size() - run_start);
  return out;
}

std::string sanitize(std::string_view bytes) {
  return sanitize(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool is_valid(std::string_view text) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t subpart = 0;
    const std::size_t length = sequence_length(bytes, i, subpart);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace zelvanto::utf8
