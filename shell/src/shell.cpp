#include "zelvanto/shell.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

#include "services.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/text.hpp"
#include "zelvanto/uri.hpp"

namespace zelvanto::shell {

namespace {

bool has_service(const ShellParts& parts, Service service) {
  return std::ranges::find(parts.services, service) != parts.services.end();
}

HttpResponse serve_asset(const AssetSet& assets, std::string_view request_uri) {
  auto asset = resolve_asset(assets, uri::path(request_uri));
  if (!asset) {
    std::string text = asset.error();
    return {404, {{"Content-Type", "text/plain; charset=utf-8"}}, std::vector<std::uint8_t>(text.begin(), text.end())};
  }
  return {200, {{"Content-Type", asset->mime_type}}, std::move(asset->bytes)};
}

// The inline documents of frames: a frame's own empty document and the
// theme scene's srcdoc.
bool is_inline_document(std::string_view uri) { return uri == "about:blank" || uri == "about:srcdoc"; }

enum class Locked { taken, held_elsewhere };

// An exclusive advisory lock on `file`, created if missing; the descriptor
// holds it until it is closed. Close-on-exec, so that no child (a web
// process) keeps the lock after this process has ended.
std::expected<Locked, std::string> lock_file(const std::filesystem::path& file, int& descriptor) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return std::unexpected("cannot create " + file.parent_path().string() + ": " + error.message());
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected("cannot open " + file.string() + ": " + std::strerror(errno));
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return Locked::held_elsewhere;
    return std::unexpected("cannot lock " + file.string() + ": " + std::strerror(reason));
  }
  descriptor = fd;
  return Locked::taken;
}

}  // namespace

Answer out_of_memory() {
  // Short enough for the string's own buffer: no allocation.
  return {false, "\"out of memory\""};
}

Shell::Shell(ShellParts parts, ShellContext context)
    : parts_(std::move(parts)), context_(std::move(context)), services_(std::make_unique<parallel::TaskQueue>()) {}

Shell::~Shell() {
  if (instance_lock_ >= 0) ::close(instance_lock_);
}

void Shell::stop_services() { services_.reset(); }

std::filesystem::path Shell::instance_lock_file() const { return context_.fs_scope.app_local_data() / ".instance.lock"; }

std::expected<RunEnd, std::string> Shell::run() {
  auto claim = claim_instance_impl();
  if (!claim) return std::unexpected(claim.error());
  if (*claim == InstanceClaim::another_process) {
    hand_over_impl();
    return RunEnd::handed_over;
  }
  // The toolkit cannot see a process of another session, or any at all
  // without a session bus: the lock decides for the folder itself.
  if (instance_lock_ < 0) {
    auto locked = lock_file(instance_lock_file(), instance_lock_);
    if (!locked) return std::unexpected(locked.error());
    if (*locked == Locked::held_elsewhere) return RunEnd::already_running;
  }
  detail::remove_leftovers(context_.fs_scope);

  auto ran = run_impl();
  // The event loop has ended: nothing is left to answer.
  stop_services();
  if (!ran) return std::unexpected(ran.error());
  return RunEnd::closed;
}

bool Shell::reload_after_page_crash(std::chrono::steady_clock::time_point now) {
  while (!page_crashes_.empty() && now - page_crashes_.front() >= page_crash_window) page_crashes_.pop_front();
  page_crashes_.push_back(now);
  if (page_crashes_.size() <= static_cast<std::size_t>(max_page_reloads)) return true;
  show_error_impl("The page of " + context_.app.name + " stopped working " + std::to_string(page_crashes_.size()) +
                  " times in a short time and is not loaded again. Close the window and start " + context_.app.name +
                  " again; your library is kept.");
  return false;
}

std::string Shell::start_url() const { return context_.app_origin() + "/" + context_.window.start_page; }

std::vector<std::string> Shell::scheme_names() const {
  std::vector<std::string> names{context_.app_scheme};
  for (const auto& [name, handler] : parts_.schemes) names.push_back(name);
  return names;
}

bool Shell::on_app_origin(std::string_view uri) const { return uri::origin(uri) == context_.app_origin(); }

bool Shell::is_registered_scheme(std::string_view scheme) const {
  return std::ranges::any_of(parts_.schemes, [&](const auto& entry) { return entry.first == scheme; });
}

HttpResponse Shell::handle_scheme_request(std::string_view scheme, std::string_view uri) const {
  try {
    if (scheme == context_.app_scheme) return serve_asset(context_.assets, uri);
    for (const auto& [name, handler] : parts_.schemes) {
      if (name == scheme) return handler(uri);
    }
  } catch (const std::bad_alloc&) {
    return {500, {}, {}};
  }
  return {404, {}, {}};
}

NavigationDecision Shell::decide_navigation(const Navigation& navigation) const {
  const std::string_view uri = navigation.uri;
  if (on_app_origin(uri) || is_inline_document(uri)) return NavigationDecision::load;
  if (is_registered_scheme(uri::scheme(uri))) {
    // A link to a media entry that the user follows is a download: the
    // engine cannot download from our schemes, so the shell asks where to
    // save it. A script's click on such a link asks nothing. Any other load
    // (a frame showing a photo) is answered by the scheme's handler; the
    // main frame itself is stopped at the response.
    if (navigation.link_clicked) return navigation.user_gesture ? NavigationDecision::save : NavigationDecision::ignore;
    return NavigationDecision::load;
  }
  return NavigationDecision::ignore;
}

NavigationDecision Shell::decide_new_window(std::string_view uri) const {
  const std::string_view scheme = uri::scheme(uri);
  if (scheme == "http" || scheme == "https") return NavigationDecision::open_in_browser;
  if (is_registered_scheme(scheme)) return NavigationDecision::open_viewer;
  return NavigationDecision::ignore;
}

bool Shell::main_frame_may_show(std::string_view uri) const { return on_app_origin(uri); }

DownloadDecision Shell::decide_download(std::string_view uri) const {
  // The engine cannot download from our own schemes.
  return is_registered_scheme(uri::scheme(uri)) ? DownloadDecision::save_ourselves : DownloadDecision::ask_where;
}

NavigationDecision Shell::decide_viewer_navigation(std::string_view uri) const {
  return is_registered_scheme(uri::scheme(uri)) || uri == "about:blank" ? NavigationDecision::load
                                                                         : NavigationDecision::ignore;
}

ViewerWindow Shell::viewer_window() const {
  return {context_.window.title, context_.window.width, context_.window.height, false};
}

bool Shell::keeps_menu_item(MenuItem item, std::string_view link_uri) const {
  switch (item) {
    case MenuItem::copy:
      return true;
    case MenuItem::open_link_in_new_window:
      return !link_uri.empty() && decide_new_window(link_uri) != NavigationDecision::ignore;
    case MenuItem::other:
      return false;
  }
  return false;
}

std::vector<std::string> Shell::reachable_endpoints(const std::vector<std::string>& own_endpoints) {
  constexpr std::string_view loopback = "http://127.0.0.1:";
  std::vector<std::string> reachable;
  for (const std::string& endpoint : own_endpoints) {
    const std::string_view origin = uri::origin(endpoint);
    if (!origin.starts_with(loopback)) continue;
    const std::string_view port = origin.substr(loopback.size());
    if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    reachable.emplace_back(origin.substr(std::string_view("http://").size()));
  }
  return reachable;
}

SaveDialogOptions Shell::save_dialog_for(std::string_view suggested_name) const {
  return {"Save file", std::string(suggested_name)};
}

void Shell::save_download(std::string_view uri) {
  save_dialog_impl(save_dialog_for(suggested_file_name(uri)),
                   [this, uri = std::string(uri)](std::optional<std::filesystem::path> destination) {
                     if (!destination || !services_) return;
                     services_->post([this, uri, destination = std::move(*destination)] {
                       auto saved = save_scheme_resource(uri, destination);
                       if (!saved) post_impl([this, text = saved.error()] { show_error_impl(text); });
                     });
                   });
}

std::expected<void, std::string> Shell::save_scheme_resource(std::string_view uri,
                                                             const std::filesystem::path& destination) const {
  const HttpResponse response = handle_scheme_request(uri::scheme(uri), uri);
  if (response.status != 200) return std::unexpected("nothing to save at " + std::string(uri));
  auto written = detail::replace_file(
      destination, std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
  if (!written) return std::unexpected("failed to write " + destination.string() + ": " + written.error());
  return {};
}

std::string Shell::suggested_file_name(std::string_view uri) {
  const std::string decoded = text::percent_decode(uri::path(uri));
  const auto slash = decoded.rfind('/');
  std::string name = slash == std::string::npos ? decoded : decoded.substr(slash + 1);
  return name.empty() || name == "." || name == ".." ? std::string("download") : name;
}

void Shell::handle_call(const Caller& caller, std::string_view name, std::string_view args_json, Reply reply) {
  std::optional<Answer> answer;
  // No call's lack of memory ends the program: the page is told instead.
  try {
    answer = answer_call(caller, name, args_json, reply);
  } catch (const std::bad_alloc&) {
    answer = out_of_memory();
  }
  // An empty reply was handed on before memory ran out; nothing is left to answer through.
  if (answer && reply) reply(std::move(*answer));
}

std::optional<Answer> Shell::answer_call(const Caller& caller, std::string_view name, std::string_view args_json,
                                         Reply& reply) {
  const std::string command(name);
  const bool local = caller.origin == context_.app_origin();
  const bool main_window = caller.window_label == context_.window.label;
  // Nothing, not even the application's own commands, is reachable from
  // another origin or another window.
  if (!local || !main_window) return detail::failure(command + " not allowed");

  const auto dot = name.find('.');
  if (dot == std::string_view::npos) {
    if (parts_.commands) {
      if (auto answer = parts_.commands(name, args_json)) return answer;
    }
    return detail::failure("command " + command + " not found");
  }

  if (!is_allowed(context_.permissions, name, {local, caller.window_label})) {
    return detail::failure(command + " not allowed");
  }
  auto args = json::parse(args_json);
  if (!args) return detail::invalid_args(command, args.error());
  if (!args->is_object()) return detail::invalid_args(command, "the arguments must be an object");

  const std::string_view service = name.substr(0, dot);
  const std::string operation(name.substr(dot + 1));
  if (service == "dialog" && has_service(parts_, Service::dialog) && operation == "open") {
    auto options = detail::dialog_options(*args);
    if (!options) return detail::invalid_args(command, options.error());
    open_dialog(caller, std::move(*options), std::move(reply));
    return std::nullopt;
  }
  if (service == "fs" && has_service(parts_, Service::fs)) {
    // File-system work (a copy of a large archive, say) never holds up the
    // event loop; the answer is handed back to it.
    services_->post([this, command, operation, args = std::move(*args), reply = std::move(reply)]() mutable {
      Answer answer;
      try {
        auto found = detail::fs_command(operation, args, context_.fs_scope);
        answer = found ? std::move(*found) : detail::failure("command " + command + " not found");
      } catch (const std::bad_alloc&) {
        answer = out_of_memory();
      }
      post_impl([reply = std::move(reply), answer = std::move(answer)]() mutable { reply(std::move(answer)); });
    });
    return std::nullopt;
  }
  std::optional<Answer> answer;
  if (service == "path") answer = detail::path_command(operation, *args, context_.fs_scope);
  if (service == "app") answer = detail::app_command(operation, context_.app);
  if (!answer) return detail::failure("command " + command + " not found");
  return answer;
}

// The chosen paths are admitted into the file-system scope before the page
// hears of them, so its next file-system call already sees them.
void Shell::open_dialog(const Caller& caller, OpenDialogOptions options, Reply reply) {
  const bool multiple = options.multiple;
  open_dialog_impl(caller.window_label, options,
                   [this, multiple, reply = std::move(reply)](std::vector<std::filesystem::path> chosen) {
                     Answer answer;
                     try {
                       answer = detail::admit_and_answer(chosen, multiple, context_.fs_scope);
                     } catch (const std::bad_alloc&) {
                       answer = out_of_memory();
                     }
                     reply(std::move(answer));
                   });
}

}  // namespace zelvanto::shell
