#include <new>
#include <span>

#include "zelvanto/backend.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/master_key.hpp"

namespace zelvanto::desktop {

namespace {

// The bridge's own argument errors: they name the command and the key.
std::string missing_argument(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + ": missing argument `" + std::string(key) + "`";
}

std::string wrong_argument(std::string_view command, std::string_view key, std::string_view expected) {
  return "command " + std::string(command) + ": argument `" + std::string(key) + "` must be " +
         std::string(expected);
}

constexpr std::string_view out_of_memory = "memoria insuficiente";

CommandAnswer failure(std::string_view text) { return {false, json::write(json::Value(text))}; }

CommandAnswer answer(std::expected<std::string, std::string> result) {
  if (!result) return failure(result.error());
  return {true, std::move(*result)};
}

// The argument under `key`, or the argument error. Arguments that are not a
// JSON object have no keys at all.
std::expected<json::Value, std::string> argument(std::string_view command, std::string_view args_json,
                                                 std::string_view key) {
  auto args = json::parse(args_json);
  if (!args || !args->is_object()) return std::unexpected(missing_argument(command, key));
  auto it = args->find(key);
  if (it == args->end()) return std::unexpected(missing_argument(command, key));
  return std::move(*it);
}

std::expected<std::string, std::string> text_argument(std::string_view command, std::string_view args_json,
                                                      std::string_view key) {
  auto value = argument(command, args_json, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!value->is_string()) return std::unexpected(wrong_argument(command, key, "a string"));
  return std::move(value->get_ref<std::string&>());
}

// Every element an integer from 0 to 255: no fraction (1.5, also 1.0 and the
// reader's double -0), no negative number, no text or null.
std::expected<Bytes, std::string> bytes_argument(std::string_view command, std::string_view args_json,
                                                 std::string_view key) {
  auto value = argument(command, args_json, key);
  if (!value) return std::unexpected(std::move(value.error()));
  auto wrong = [&] { return std::unexpected(wrong_argument(command, key, "an array of integers from 0 to 255")); };
  if (!value->is_array()) return wrong();
  Bytes bytes;
  bytes.reserve(value->size());
  for (const json::Value& element : *value) {
    if (element.is_number_unsigned()) {
      auto n = element.get<std::uint64_t>();
      if (n > 255) return wrong();
      bytes.push_back(static_cast<std::uint8_t>(n));
    } else {
      return wrong();
    }
  }
  return bytes;
}

std::optional<CommandAnswer> run_command(std::string_view name, std::string_view args_json, Opened& state) {
  if (name == "open_zelvanto") {
    auto data = bytes_argument(name, args_json, "data");
    if (!data) return failure(data.error());
    return answer(open_zelvanto(*data, build::master_key_hex, state));
  }
  if (name == "open_zelvanto_path") {
    auto path = text_argument(name, args_json, "path");
    if (!path) return failure(path.error());
    return answer(open_zelvanto_path(*path, build::master_key_hex, state));
  }
  if (name == "close_zelvanto") {
    auto id = text_argument(name, args_json, "id");
    if (!id) return failure(id.error());
    close_zelvanto(*id, state);
    return CommandAnswer{true, "null"};
  }
  return std::nullopt;
}

}  // namespace

// A command that cannot get the memory it needs (a huge argument, archive or
// answer) fails with a text instead of ending the program. An open stores its
// record only once its answer is written, by an insert that changes nothing
// when it throws, so Opened is as it was.
std::optional<CommandAnswer> handle_command(std::string_view name, std::string_view args_json, Opened& state) {
  try {
    return run_command(name, args_json, state);
  } catch (const std::bad_alloc&) {
    return failure(out_of_memory);
  }
}

}  // namespace zelvanto::desktop
