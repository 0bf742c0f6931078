// Our desktop-shell layer: one window with a web view showing the embedded
// page, custom URI schemes, the command bridge from the page and the shell's
// own services (dialog, file system, path, application information).
//
// This header is platform-neutral. The rules live here: who may call what,
// where a navigation may go, what a download does, which window shows a media
// address. A backend (GTK 3 + WebKitGTK in gtk/) derives from Shell, asks
// these functions and carries out their answers through its *_impl hooks;
// nothing above the shell layer sees a toolkit type.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvanto/http.hpp"
#include "zelvanto/parallel.hpp"
#include "zelvanto/shell_context.hpp"

namespace zelvanto::shell {

// Answers one request of a registered scheme; `uri` is the full request URI.
using SchemeHandler = std::function<HttpResponse(std::string_view uri)>;

// The answer of one command: `json` is the answer as JSON text, or for a
// failure the error text written as a JSON string.
struct Answer {
  bool ok = false;
  std::string json;
};

using Reply = std::function<void(Answer)>;

// The failure answered when a call's answer cannot be made for lack of
// memory: "out of memory". Making it allocates nothing.
Answer out_of_memory();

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

struct SaveDialogOptions {
  std::string title;
  std::string suggested_name;
};

// The chosen paths; empty when the dialog was cancelled.
using DialogDone = std::function<void(std::vector<std::filesystem::path>)>;
// The chosen path; std::nullopt when the dialog was cancelled.
using SaveDone = std::function<void(std::optional<std::filesystem::path>)>;

// A frame of the main window is about to load `uri`. Engines do not always
// say whether the frame is the main frame, so the rules do not depend on it:
// the main frame is kept on the app origin by main_frame_may_show().
struct Navigation {
  std::string uri;
  bool link_clicked = false;  // a link was followed (by the user or by a script)
  bool user_gesture = false;  // a click or key press of the user started it
};

enum class NavigationDecision {
  load,             // the frame loads it
  ignore,           // nothing happens
  open_in_browser,  // the system's browser opens it
  open_viewer,      // a viewer window of its own shows it
  save,             // the user is asked where to save it (save_download)
};

enum class DownloadDecision {
  save_ourselves,  // cancel the engine's download; the shell asks where and writes the body itself
  ask_where,       // the engine downloads; the shell asks where with save_dialog_for()
};

// A plain window that shows one media address: no bridge, no other content.
struct ViewerWindow {
  std::string title;
  double width = 0;
  double height = 0;
  // Whether the document shown may run scripts of its own (a PDF's
  // JavaScript, which the engine's PDF viewer would otherwise run).
  bool document_scripts = false;
};

// The items of a web view's context menu, as the rules tell them apart.
enum class MenuItem {
  copy,                     // copies the selection, a link's or a medium's address, an image
  open_link_in_new_window,  // goes where a click on a link with a target goes
  other,                    // anything else: reload, back, download or save a linked file...
};

// How run() ended.
enum class RunEnd {
  closed,           // the window was closed and the event loop ended
  handed_over,      // the program already runs in this session and was asked to present its window
  already_running,  // another process holds the application-local-data folder: nothing was touched
};

// What the toolkit's single-instance mechanism says about this process.
// Without that mechanism (no session bus) the toolkit answers this_process.
enum class InstanceClaim {
  this_process,     // no other instance answered: this process is it
  another_process,  // another instance runs in this session
};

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

  // Makes this process the program's one instance, then opens the window
  // "main" on the start page and runs the event loop on the calling thread
  // until the window is closed. Two processes never work in one
  // application-local-data folder: when the toolkit finds the program running
  // in this session, that instance is asked to present its window; otherwise
  // an advisory lock on instance_lock_file(), held for the life of this
  // process, decides. Only the one instance removes the file-system service's
  // leftovers and loads the page.
  std::expected<RunEnd, std::string> run();

  // The lock file of the one instance, in the application-local-data folder.
  std::filesystem::path instance_lock_file() const;

  // Dispatches one call of the page's bridge; called on the event loop.
  // `reply` is called on the event loop too: at once for the application's
  // own commands, the path and application services; later for the
  // file-system service, whose work runs on a thread of its own, one call
  // at a time in the order they came (so answers come back in that order);
  // and when the user has chosen, for the dialog.
  void handle_call(const Caller& caller, std::string_view name, std::string_view args_json, Reply reply);

  // The main window's page process ended at `now` (it crashed, was killed
  // or ran out of memory). Answers whether the backend loads the start page
  // again; the backend's own state (opened archives) lives on. Once it has
  // ended more than max_page_reloads times within page_crash_window, the
  // user is told (show_error_impl) and the page is not loaded again, so a
  // page that cannot run does not loop.
  bool reload_after_page_crash(std::chrono::steady_clock::time_point now);
  static constexpr int max_page_reloads = 3;
  static constexpr std::chrono::seconds page_crash_window{60};

  // Answers a request of a registered scheme or of the app scheme; a
  // handler that runs out of memory answers status 500.
  HttpResponse handle_scheme_request(std::string_view scheme, std::string_view uri) const;

  // Navigation rules of the main window's frames.
  NavigationDecision decide_navigation(const Navigation& navigation) const;
  // A new window asked for (a link with a target, window.open).
  NavigationDecision decide_new_window(std::string_view uri) const;
  // Whether the main frame may show a document from `uri` (asked for each of
  // its responses and each document it commits). When not, the backend
  // refuses the response or returns the frame to the page it left.
  bool main_frame_may_show(std::string_view uri) const;
  // A download the engine started.
  DownloadDecision decide_download(std::string_view uri) const;
  // Navigations inside a viewer window: only the media address it shows.
  NavigationDecision decide_viewer_navigation(std::string_view uri) const;
  ViewerWindow viewer_window() const;
  SaveDialogOptions save_dialog_for(std::string_view suggested_name) const;
  // Whether a context menu of a web view keeps `item`; `link_uri` is the
  // link the menu was opened on (empty when none). Only what copies, and
  // opening a link the way a click does, are kept: a link leaves the program
  // through the system's browser alone.
  bool keeps_menu_item(MenuItem item, std::string_view link_uri) const;
  // The web views make no connection off the machine: every load that is
  // not one of our schemes, which are answered in the process, is refused by
  // the backend's network layer before any name lookup or connection,
  // preconnects and prefetches included. Over the network they reach only
  // the loopback endpoints that the backend runs itself (`own_endpoints`,
  // their base addresses, such as the media relay's), answered here as
  // "127.0.0.1:<port>"; an address of any other host is not let through.
  static std::vector<std::string> reachable_endpoints(const std::vector<std::string>& own_endpoints);

  // Asks where to save what `uri` answers (a download link to a media
  // entry) and writes it there off the event loop; a failure is shown.
  void save_download(std::string_view uri);
  // The body of what `uri` answers, written to `destination`.
  std::expected<void, std::string> save_scheme_resource(std::string_view uri,
                                                        const std::filesystem::path& destination) const;
  // The name a download of `uri` suggests: its last path segment, decoded.
  static std::string suggested_file_name(std::string_view uri);

  // The address the window "main" starts on.
  std::string start_url() const;
  // The schemes the backend registers with the web view: the app scheme first.
  std::vector<std::string> scheme_names() const;
  // Whether `uri` lies on the page's own origin.
  bool on_app_origin(std::string_view uri) const;

  const ShellContext& context() const { return context_; }

 protected:
  Shell(ShellParts parts, ShellContext context);

  // Asks the toolkit whether the program already runs in this session;
  // called once, first thing in run().
  virtual std::expected<InstanceClaim, std::string> claim_instance_impl() = 0;
  // Asks the instance that claim_instance_impl() found to present its window.
  virtual void hand_over_impl() = 0;
  virtual std::expected<void, std::string> run_impl() = 0;
  // Shows a native file-open dialog attached to the window `window_label`.
  virtual void open_dialog_impl(const std::string& window_label, const OpenDialogOptions& options,
                                DialogDone done) = 0;
  // Shows a native save dialog attached to the main window.
  virtual void save_dialog_impl(const SaveDialogOptions& options, SaveDone done) = 0;
  // Runs `task` on the event loop soon; callable from any thread.
  virtual void post_impl(std::function<void()> task) = 0;
  // Tells the user about a failure that no page call is waiting for.
  virtual void show_error_impl(const std::string& text) = 0;

  // Ends the service thread: the running task finishes, queued ones are
  // dropped. A backend calls it first in its destructor, so no task posts
  // to a backend that is going away.
  void stop_services();

 private:
  // The answer of a call, or std::nullopt when `reply` was handed on (the
  // dialog and the file-system service answer later).
  std::optional<Answer> answer_call(const Caller& caller, std::string_view name, std::string_view args_json,
                                    Reply& reply);
  void open_dialog(const Caller& caller, OpenDialogOptions options, Reply reply);
  bool is_registered_scheme(std::string_view scheme) const;

  ShellParts parts_;
  ShellContext context_;
  std::unique_ptr<parallel::TaskQueue> services_;
  int instance_lock_ = -1;  // the descriptor holding the lock of the one instance
  std::deque<std::chrono::steady_clock::time_point> page_crashes_;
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
  std::expected<std::unique_ptr<Shell>, std::string> build(ShellContext context) &&;

 private:
  ShellParts parts_;
};

// Implemented by the platform backend that the program links.
std::expected<std::unique_ptr<Shell>, std::string> make_platform_shell(ShellParts parts, ShellContext context);

}  // namespace zelvanto::shell
