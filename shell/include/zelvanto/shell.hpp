// Our desktop-shell layer: one window with a web view showing the embedded
// page, custom URI schemes, the command bridge from the page and the shell's
// own services (dialog, file system, path, application information).
//
// This header is platform-neutral: a backend (GTK 3 + WebKitGTK in gtk/)
// derives from Shell and implements its *_impl hooks; nothing above the
// shell layer sees a toolkit type.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvanto/shell_config.hpp"

namespace zelvanto::shell {

// The page's own origin: the embedded assets are served from this scheme.
inline constexpr std::string_view app_scheme = "zelvanto-app";
inline constexpr std::string_view app_origin = "zelvanto-app://localhost";

// The scheme of an address: what stands before its first ':' (empty without one).
std::string_view scheme_of(std::string_view uri);

// A whole response of a custom URI scheme.
struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers one request; `uri` is the full request URI.
using SchemeHandler = std::function<HttpResponse(std::string_view uri)>;

// The answer of one command: `json` is the answer as JSON text, or for a
// failure the error text written as a JSON string.
struct Answer {
  bool ok = false;
  std::string json;
};

using Reply = std::function<void(Answer)>;

// The application's own commands. std::nullopt: not one of ours.
using CommandHandler = std::function<std::optional<Answer>(std::string_view name, std::string_view args_json)>;

// Who sent a command: the label of the window holding the calling web view and
// the origin of the calling document.
struct Caller {
  std::string window_label;
  std::string origin;
};

// The shell services that start-up registers; path and application
// information are always there.
enum class Service { dialog, fs };

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogOptions {
  std::string title;
  bool directory = false;
  bool multiple = false;
  std::vector<FileFilter> filters;
};

// The chosen paths; empty when the dialog was cancelled.
using DialogDone = std::function<void(std::vector<std::filesystem::path>)>;

// What a Builder collects for the shell.
struct ShellParts {
  std::vector<Service> services;
  std::vector<std::shared_ptr<void>> managed_state;
  std::vector<std::pair<std::string, SchemeHandler>> schemes;
  CommandHandler commands;
};

class Shell {
 public:
  virtual ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Opens the window "main" on the start page and runs the event loop on the
  // calling thread until the window is closed.
  std::expected<void, std::string> run();

  // Dispatches one call of the page's bridge and answers through `reply`,
  // at once or, for the dialog, later on the event loop.
  void handle_call(const Caller& caller, std::string_view name, std::string_view args_json, Reply reply);

  // Answers a request of a registered scheme or of the app scheme.
  HttpResponse handle_scheme_request(std::string_view scheme, std::string_view uri) const;

  // Saves the body of what `uri` answers (a request of a registered scheme,
  // e.g. a media entry behind a download link) to `destination`.
  std::expected<void, std::string> save_scheme_resource(std::string_view uri,
                                                        const std::filesystem::path& destination) const;

  // The name a download of `uri` suggests: its last path segment, decoded.
  static std::string suggested_file_name(std::string_view uri);

  // The address the window "main" starts on.
  std::string start_url() const;

  // The schemes the backend registers with the web view: the app scheme first.
  std::vector<std::string> scheme_names() const;

  const config::ShellContext& context() const { return context_; }

 protected:
  Shell(ShellParts parts, config::ShellContext context);

  virtual std::expected<void, std::string> run_impl() = 0;
  // Shows a native file-open dialog attached to the window `window_label`.
  virtual void open_dialog_impl(const std::string& window_label, const OpenDialogOptions& options,
                                DialogDone done) = 0;

 private:
  void open_dialog(const Caller& caller, const OpenDialogOptions& options, Reply reply);

  ShellParts parts_;
  config::ShellContext context_;
};

// Assembles a shell in the order start-up registers its pieces, then builds
// the platform's shell from them and the configuration.
class Builder {
 public:
  Builder& service(Service service);
  Builder& manage(std::shared_ptr<void> state);
  Builder& register_scheme(std::string name, SchemeHandler handler);
  Builder& command_handler(CommandHandler handler);

  // The platform's shell, or the reason it cannot be made (e.g. no display).
  std::expected<std::unique_ptr<Shell>, std::string> build(config::ShellContext context) &&;

 private:
  ShellParts parts_;
};

// Implemented by the platform backend that the program links.
std::expected<std::unique_ptr<Shell>, std::string> make_platform_shell(ShellParts parts,
                                                                       config::ShellContext context);

}  // namespace zelvanto::shell
