/*
 * Parses strict semantic-version text into a SemanticVersion. It peels off the build suffix at the
 * first '+', then the pre-release at the first '-' of what is left, then splits the core at its
 * first two dots. The helpers check dot-separated identifier lists and plain decimal numbers, and
 * any rejection gives one error text quoting the whole input.
 */
#include "zelvanto/shell_config.hpp"

#include <charconv>

namespace zelvanto::config {
namespace {

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Dot-separated, non-empty identifiers; numeric pre-release identifiers
// carry no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
    while (true) {
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        if (part.empty()) return false;
        for (char c : part) {
            if (!is_identifier_char(c)) return false;
        }
        // A lone "0" passes, but "01" fails only when the flag is set, so build metadata may keep
        // "001".
        if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 && part[0] == '0') return false;
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

bool parse_number(std::string_view text, std::uint64_t& out) {
    // Rejects signs, spaces and leading zeros such as "01". from_chars reports out_of_range above
    // 18446744073709551615, which also fails.
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    const auto fail = [&] { return std::unexpected("not a semantic version: \"" + std::string(text) + "\""); };
    SemanticVersion version;
    std::string_view rest = text;

    // The build is split off first because it may contain '-'. In "1.2.3-rc.1+b-7" the build is
    // "b-7", and only "1.2.3-rc.1" is searched for the dash.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = rest.substr(plus + 1);
        if (!valid_identifiers(version.build, false)) return fail();
        rest = rest.substr(0, plus);
    }
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre_release = rest.substr(dash + 1);
        if (!valid_identifiers(version.pre_release, true)) return fail();
        rest = rest.substr(0, dash);
    }
    const auto first = rest.find('.');
    const auto second = first == std::string_view::npos ? first : rest.find('.', first + 1);
    // Text with fewer than two dots, such as "1.2", fails here. A third dot ends up inside the
    // patch part, where parse_number rejects it.
    if (second == std::string_view::npos) return fail();
    if (!parse_number(rest.substr(0, first), version.major) ||
        !parse_number(rest.substr(first + 1, second - first - 1), version.minor) ||
        !parse_number(rest.substr(second + 1), version.patch)) {
        return fail();
    }
    return version;
}

}  // namespace zelvanto::config
