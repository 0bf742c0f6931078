#include "zelvanto/shell.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>

#include "services.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/text.hpp"

namespace zelvanto::shell {

namespace {

bool has_service(const ShellParts& parts, Service service) {
  return std::ranges::find(parts.services, service) != parts.services.end();
}

std::string_view uri_path(std::string_view uri) {
  if (auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
    uri.remove_prefix(scheme_end + 3);
    auto path_start = uri.find('/');
    uri = path_start == std::string_view::npos ? std::string_view{} : uri.substr(path_start);
  }
  return uri.substr(0, uri.find_first_of("?#"));
}

HttpResponse serve_asset(const config::AssetSet& assets, std::string_view uri) {
  auto asset = config::resolve_asset(assets, uri_path(uri));
  if (!asset) {
    std::string text = asset.error();
    return {404, {{"Content-Type", "text/plain; charset=utf-8"}}, {text.begin(), text.end()}};
  }
  return {200, {{"Content-Type", asset->mime_type}}, std::move(asset->bytes)};
}

}  // namespace

std::string_view scheme_of(std::string_view uri) {
  auto colon = uri.find(':');
  return colon == std::string_view::npos ? std::string_view{} : uri.substr(0, colon);
}

Shell::Shell(ShellParts parts, config::ShellContext context)
    : parts_(std::move(parts)), context_(std::move(context)) {}

Shell::~Shell() = default;

std::expected<void, std::string> Shell::run() { return run_impl(); }

std::string Shell::start_url() const { return std::string(app_origin) + "/" + context_.main_window().start_page; }

std::vector<std::string> Shell::scheme_names() const {
  std::vector<std::string> names{std::string(app_scheme)};
  for (const auto& [name, handler] : parts_.schemes) names.push_back(name);
  return names;
}

HttpResponse Shell::handle_scheme_request(std::string_view scheme, std::string_view uri) const {
  if (scheme == app_scheme) return serve_asset(context_.assets, uri);
  for (const auto& [name, handler] : parts_.schemes) {
    if (name == scheme) return handler(uri);
  }
  return {404, {}, {}};
}

std::expected<void, std::string> Shell::save_scheme_resource(std::string_view uri,
                                                             const std::filesystem::path& destination) const {
  const HttpResponse response = handle_scheme_request(scheme_of(uri), uri);
  if (response.status != 200) return std::unexpected("nothing to save at " + std::string(uri));
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(response.body.data()), static_cast<std::streamsize>(response.body.size()));
  out.close();
  if (!out) return std::unexpected("failed to write " + destination.string() + ": " + std::strerror(errno));
  return {};
}

std::string Shell::suggested_file_name(std::string_view uri) {
  const std::string decoded = text::percent_decode(uri_path(uri));
  const auto slash = decoded.rfind('/');
  std::string name = slash == std::string::npos ? decoded : decoded.substr(slash + 1);
  return name.empty() || name == "." || name == ".." ? std::string("download") : name;
}

void Shell::handle_call(const Caller& caller, std::string_view name, std::string_view args_json, Reply reply) {
  const std::string command(name);
  const bool local = caller.origin == app_origin;
  const bool main_window = caller.window_label == context_.main_window().label;
  // Nothing, not even the application's own commands, is reachable from
  // another origin or another window.
  if (!local || !main_window) return reply(detail::failure(command + " not allowed"));

  const auto dot = name.find('.');
  if (dot == std::string_view::npos) {
    if (parts_.commands) {
      if (auto answer = parts_.commands(name, args_json)) return reply(std::move(*answer));
    }
    return reply(detail::failure("command " + command + " not found"));
  }

  if (!config::is_allowed(context_.permissions, name, {local, caller.window_label})) {
    return reply(detail::failure(command + " not allowed"));
  }
  auto args = json::parse(std::span(reinterpret_cast<const std::uint8_t*>(args_json.data()), args_json.size()));
  if (!args) return reply(detail::invalid_args(command, args.error()));
  if (!args->is_object()) return reply(detail::invalid_args(command, "the arguments must be an object"));

  const std::string_view service = name.substr(0, dot);
  const std::string_view operation = name.substr(dot + 1);
  std::optional<Answer> answer;
  if (service == "dialog" && has_service(parts_, Service::dialog) && operation == "open") {
    auto options = detail::dialog_options(*args);
    if (!options) return reply(detail::invalid_args(command, options.error()));
    return open_dialog(caller, *options, std::move(reply));
  }
  if (service == "fs" && has_service(parts_, Service::fs)) answer = detail::fs_command(operation, *args, context_.fs_scope);
  if (service == "path") answer = detail::path_command(operation, *args, context_.fs_scope);
  if (service == "app") answer = detail::app_command(operation, context_);
  if (!answer) return reply(detail::failure("command " + command + " not found"));
  reply(std::move(*answer));
}

// The chosen paths are admitted into the file-system scope before the page
// hears of them, so its next file-system call already sees them.
void Shell::open_dialog(const Caller& caller, const OpenDialogOptions& options, Reply reply) {
  const bool multiple = options.multiple;
  open_dialog_impl(caller.window_label, options,
                   [this, multiple, reply = std::move(reply)](std::vector<std::filesystem::path> chosen) {
                     reply(detail::admit_and_answer(chosen, multiple, context_.fs_scope));
                   });
}

Builder& Builder::service(Service service) {
  parts_.services.push_back(service);
  return *this;
}

Builder& Builder::manage(std::shared_ptr<void> state) {
  parts_.managed_state.push_back(std::move(state));
  return *this;
}

Builder& Builder::register_scheme(std::string name, SchemeHandler handler) {
  parts_.schemes.emplace_back(std::move(name), std::move(handler));
  return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
  parts_.commands = std::move(handler);
  return *this;
}

std::expected<std::unique_ptr<Shell>, std::string> Builder::build(config::ShellContext context) && {
  return make_platform_shell(std::move(parts_), std::move(context));
}

}  // namespace zelvanto::shell
