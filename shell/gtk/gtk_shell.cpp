// The shell on GTK 3 and WebKitGTK (4.1 API): one GtkWindow per window with a
// WebKitWebView, custom URI schemes on the web context, the page's bridge
// through a script message handler with reply, file dialogs with
// GtkFileChooserNative.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_scripts.hpp"
#include "media_relay.hpp"
#include "zelvanto/shell.hpp"

namespace zelvanto::shell {

namespace {

// The relay of the bridge lives in a script world of its own: only scripts we
// inject there (in the top frame) can reach the message handler, so no frame
// of the page, whatever its origin, can post to the native side directly.
constexpr const char* bridge_world = "zelvanto-bridge";
constexpr const char* bridge_handler = "zelvanto";
// What begins every answer of ours; the relay is told it (relay_script).
constexpr const char* bridge_answer_mark = "zelvanto-answer:";

#ifdef ZELVANTO_AUTOMATION
constexpr bool automation_build = true;
#else
constexpr bool automation_build = false;
#endif

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GString_ = std::unique_ptr<gchar, GFreeDeleter>;

// Owns one reference to a pending reply.
struct ReplyRef {
  explicit ReplyRef(WebKitScriptMessageReply* reply) : reply(webkit_script_message_reply_ref(reply)) {}
  ~ReplyRef() { webkit_script_message_reply_unref(reply); }
  ReplyRef(const ReplyRef&) = delete;
  ReplyRef& operator=(const ReplyRef&) = delete;
  WebKitScriptMessageReply* reply;
};

// The whole text, NUL bytes included: a name or argument text cut at a NUL
// would reach a different command or argument than the page sent.
std::string property_text(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data == nullptr ? "" : data, size);
  g_bytes_unref(bytes);
  return text;
}

// The mark, then {"ok":true,"value":<json>} or {"ok":false,"error":<text as
// JSON string>}: the relay hands it back to the page's promise. One
// allocation for the whole text: an answer can be large.
std::string reply_text(const Answer& answer) {
  const std::string_view head = answer.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
  std::string text;
  text.reserve(std::string_view(bridge_answer_mark).size() + head.size() + answer.json.size() + 1);
  text.append(bridge_answer_mark).append(head).append(answer.json).append("}");
  return text;
}

// "zelvanto" -> "[zZ][eE]...": GTK's patterns are case-sensitive.
std::string any_case(std::string_view extension) {
  std::string pattern;
  for (char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += {'[', g_ascii_tolower(c), g_ascii_toupper(c), ']'};
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::filesystem::path web_cache_dir(std::string_view identifier) {
  return std::filesystem::path(g_get_user_cache_dir()) / std::string(identifier) / "webview";
}

struct MemoryPressureFree {
  void operator()(WebKitMemoryPressureSettings* settings) const { webkit_memory_pressure_settings_free(settings); }
};
using MemoryPressurePtr = std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureFree>;

// The web processes' memory-pressure handler compares a process's footprint with a limit (by
// default the machine's memory, at most 3 GB): past a third of it it releases what is cheap to
// rebuild, past half of it also what the page needs at once. A long chat held rendered is
// legitimately large (~13 KB a message, 2 GB at 100,000): past half, every round froze it for
// 9-23 s; past a third only, no round held it 150 ms. So the limit is the whole machine and the
// strict half begins at three quarters of it (a 100,000-message chat stays below that on 4 GB).
// Each check holds the page while the process reads its own memory map (~150 ms at 2 GB), so it
// runs every 5 minutes, not every 30 s: with these limits only a crowded machine needs it. No
// process is ever killed, which would end the page the user is reading.
MemoryPressurePtr web_memory_pressure_settings() {
  constexpr double strict_share = 0.75;
  constexpr double poll_seconds = 300;
  MemoryPressurePtr settings(webkit_memory_pressure_settings_new());
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) {
    const std::uint64_t megabytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) >> 20;
    webkit_memory_pressure_settings_set_memory_limit(
        settings.get(), static_cast<guint>(std::min<std::uint64_t>(megabytes, std::numeric_limits<guint>::max())));
  }
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), strict_share);
  webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 0);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), poll_seconds);
  return settings;
}

class GtkShell final : public Shell {
 public:
  GtkShell(ShellParts parts, ShellContext context) : Shell(std::move(parts), std::move(context)) {}

  ~GtkShell() override {
    stop_services();
    if (web_context_) g_object_unref(web_context_);
  }

 protected:
  // GtkApplication's uniqueness on the session bus. The program reads no
  // command line of its own (the automation build gets WebDriver's
  // arguments), so none is handed to it.
  std::expected<InstanceClaim, std::string> claim_instance_impl() override {
    const std::string& identifier = context().app.identifier;
    if (!g_application_id_is_valid(identifier.c_str())) {
      return std::unexpected("not a valid application identifier: " + identifier);
    }
    application_.reset(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &error)) {
      std::string text = "cannot register the application: " + std::string(error->message);
      g_error_free(error);
      return std::unexpected(std::move(text));
    }
    if (g_application_get_is_remote(G_APPLICATION(application_.get()))) return InstanceClaim::another_process;
    // A later start in this session activates this instance instead of running.
    g_signal_connect(application_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                       auto* self = static_cast<GtkShell*>(data);
                       if (self->main_window_) gtk_window_present(GTK_WINDOW(self->main_window_));
                     }),
                     this);
    return InstanceClaim::this_process;
  }

  // Running a remote application activates the primary one, sends that
  // before it returns, and leaves the bus.
  void hand_over_impl() override { g_application_run(G_APPLICATION(application_.get()), 0, nullptr); }

  std::expected<void, std::string> run_impl() override {
    create_web_context();
    start_media_relay();
    if (auto refused = refuse_network(); !refused) return refused;
    create_main_window();
    // The application runs while its window is there (the window holds it),
    // then leaves the bus.
    g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
    relay_.reset();
    return {};
  }

  void open_dialog_impl(const std::string& window_label, const OpenDialogOptions& options, DialogDone done) override {
    GtkWindow* parent = window_label == context().window.label ? GTK_WINDOW(main_window_) : nullptr;
    const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(options.title.c_str(), parent, action, "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (const FileFilter& filter : options.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const std::string& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtk_filter, ("*." + any_case(extension)).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

    auto* pending = new DialogDone(std::move(done));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                       std::unique_ptr<DialogDone> done(static_cast<DialogDone*>(data));
                       std::vector<std::filesystem::path> chosen;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                         for (GSList* it = files; it; it = it->next) {
                           chosen.emplace_back(static_cast<const char*>(it->data));
                         }
                         g_slist_free_full(files, g_free);
                       }
                       g_object_unref(dialog);
                       (*done)(std::move(chosen));
                     }),
                     pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void save_dialog_impl(const SaveDialogOptions& options, SaveDone done) override {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(options.title.c_str(), main_window_ ? GTK_WINDOW(main_window_) : nullptr,
                                    GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!options.suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, options.suggested_name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                       std::unique_ptr<SaveDone> done(static_cast<SaveDone*>(data));
                       std::optional<std::filesystem::path> chosen;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         GString_ path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
                         if (path) chosen.emplace(path.get());
                       }
                       g_object_unref(dialog);
                       (*done)(std::move(chosen));
                     }),
                     new SaveDone(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void post_impl(std::function<void()> task) override {
    g_idle_add_full(G_PRIORITY_DEFAULT,
                    +[](gpointer data) -> gboolean {
                      (*static_cast<std::function<void()>*>(data))();
                      return G_SOURCE_REMOVE;
                    },
                    new std::function<void()>(std::move(task)),
                    +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void show_error_impl(const std::string& text) override {
    GtkWidget* box = gtk_message_dialog_new(main_window_ ? GTK_WINDOW(main_window_) : nullptr, GTK_DIALOG_MODAL,
                                            GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
  }

 private:
  // The web view's media player cannot load our schemes (its GStreamer source
  // takes http(s) and blob only), so the page's players load the media scheme,
  // the first one registered after the app scheme, through a loopback relay
  // that asks the very same scheme answer. Without it they get the scheme
  // addresses and do not play; everything else works.
  void start_media_relay() {
    const std::vector<std::string> schemes = scheme_names();
    if (schemes.size() < 2) return;
    auto relay = MediaRelay::start([this, scheme = schemes[1]](std::string_view rest) {
      return handle_scheme_request(scheme, scheme + "://localhost/" + std::string(rest));
    });
    if (!relay) {
      g_warning("%s", relay.error().c_str());
      return;
    }
    relay_ = std::move(*relay);
  }

  // Every load over the network goes through a proxy that is a loopback port
  // of our own which refuses every connection (bound, never listening), but
  // for the endpoints the network rule lets through. Through a proxy the
  // network layer looks up no name either, so a preconnect, a prefetch or a
  // download of any address fails before a lookup or a connection.
  std::expected<void, std::string> refuse_network() {
    GError* error = nullptr;
    refusing_.reset(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error));
    if (refusing_) {
      GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
      GObjectPtr<GSocketAddress> any_port(g_inet_socket_address_new(loopback.get(), 0));
      if (!g_socket_bind(refusing_.get(), any_port.get(), FALSE, &error)) refusing_.reset();
    }
    GObjectPtr<GSocketAddress> bound(refusing_ ? g_socket_get_local_address(refusing_.get(), &error) : nullptr);
    if (!bound) {
      std::string text = "the web view's network cannot be closed: " + std::string(error ? error->message : "");
      if (error) g_error_free(error);
      return std::unexpected(std::move(text));
    }
    const guint16 port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
    const std::string proxy = "http://127.0.0.1:" + std::to_string(port);

    std::vector<std::string> own;
    if (relay_) own.push_back(relay_->base());
    const std::vector<std::string> reachable = reachable_endpoints(own);
    std::vector<const gchar*> ignore_hosts;
    for (const std::string& endpoint : reachable) ignore_hosts.push_back(endpoint.c_str());
    ignore_hosts.push_back(nullptr);
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), ignore_hosts.data());
    webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(web_context_),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
    return {};
  }

  // The settings of every web view: DNS prefetching off (<link rel="dns-prefetch">).
  static WebKitSettings* new_view_settings() {
    WebKitSettings* settings = webkit_settings_new();
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      if (g_strcmp0(webkit_feature_get_identifier(feature), "LinkDNSPrefetch") == 0) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
    webkit_feature_list_unref(features);
    return settings;
  }

  // The page-side bridge with the page's settings (bridge.js is a function of them).
  std::string page_script() const {
    nlohmann::json settings = nlohmann::json::object();
    if (relay_) settings["mediaRelay"] = relay_->base();
    return std::string(bridge::page_script) + "(" + settings.dump() + ");\n";
  }

  static std::string relay_script() {
    const nlohmann::json settings = {{"answerMark", bridge_answer_mark}};
    return std::string(bridge::relay_script) + "(" + settings.dump() + ");\n";
  }

  void create_web_context() {
    const auto& identifier = context().app.identifier;
    const std::string data_dir = (context().fs_scope.app_local_data() / "webview").string();
    const std::string cache_dir = web_cache_dir(identifier).string();
    GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                     "base-cache-directory", cache_dir.c_str(), nullptr)));
    const MemoryPressurePtr pressure = web_memory_pressure_settings();
    web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                                                   "memory-pressure-settings", pressure.get(), nullptr));

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    for (const std::string& scheme : scheme_names()) {
      webkit_web_context_register_uri_scheme(
          web_context_, scheme.c_str(),
          +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkShell*>(self)->answer(request); }, this,
          nullptr);
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    g_signal_connect(web_context_, "download-started", G_CALLBACK(&GtkShell::on_download_started), this);

    if constexpr (automation_build) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
    }
  }

  void answer(WebKitURISchemeRequest* request) {
    HttpResponse response =
        handle_scheme_request(webkit_uri_scheme_request_get_scheme(request), webkit_uri_scheme_request_get_uri(request));
    const gsize size = response.body.size();
    // The stream reads the body where it lies (an archive entry is not
    // copied) and holds it until the web view is done.
    GBytes* bytes = body_bytes(response.body);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
        webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
      }
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
  }

  void create_main_window() {
    const WindowConfig& window = context().window;
    main_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(main_window_);
    gtk_window_set_title(gtk_window, window.title.c_str());
    gtk_window_set_default_size(gtk_window, static_cast<gint>(window.width), static_cast<gint>(window.height));
    gtk_window_set_resizable(gtk_window, window.resizable);
    gtk_window_set_decorated(gtk_window, window.decorated);
    gtk_window_set_deletable(gtk_window, window.closable);
    gtk_window_set_keep_above(gtk_window, window.always_on_top);
    gtk_window_set_keep_below(gtk_window, window.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(gtk_window, window.skip_taskbar);
    gtk_window_set_accept_focus(gtk_window, window.focusable);
    if (window.maximized) gtk_window_maximize(gtk_window);
    if (window.fullscreen) gtk_window_fullscreen(gtk_window);
    set_icon(gtk_window);
    g_signal_connect(main_window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<GtkShell*>(self)->main_window_ = nullptr;
                     }),
                     this);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    add_bridge(content);
    GObjectPtr<WebKitSettings> settings(new_view_settings());
    main_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                              content, "settings", settings.get(), "is-controlled-by-automation",
                                              automation_build, nullptr));
    g_object_unref(content);
    g_signal_connect(main_view_, "decide-policy", G_CALLBACK(&GtkShell::on_main_policy), this);
    connect_menu_and_new_windows(main_view_);
    g_signal_connect(main_view_, "load-changed", G_CALLBACK(&GtkShell::on_main_load_changed), this);

    g_signal_connect(main_view_, "web-process-terminated", G_CALLBACK(&GtkShell::on_web_process_terminated), this);

    gtk_window_set_application(gtk_window, application_.get());
    gtk_container_add(GTK_CONTAINER(main_window_), GTK_WIDGET(main_view_));
    webkit_web_view_load_uri(main_view_, start_url().c_str());
    if (window.visible) gtk_widget_show_all(main_window_);
    gtk_widget_grab_focus(GTK_WIDGET(main_view_));
  }

  void set_icon(GtkWindow* window) {
    const Icon& icon = context().window_icon;
    if (icon.width == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8,
                                                           static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                           static_cast<int>(icon.width * 4)));
    g_bytes_unref(pixels);
    gtk_window_set_icon(window, pixbuf.get());
  }

  void add_bridge(WebKitUserContentManager* content) {
    WebKitUserScript* page_side =
        webkit_user_script_new(page_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, page_side);
    webkit_user_script_unref(page_side);
    WebKitUserScript* relay =
        webkit_user_script_new_for_world(relay_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, relay);
    webkit_user_script_unref(relay);

    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_handler, bridge_world);
    g_signal_connect(content, (std::string("script-message-with-reply-received::") + bridge_handler).c_str(),
                     G_CALLBACK(&GtkShell::on_bridge_message), this);
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    auto pending = std::make_shared<ReplyRef>(reply);
    // The answer goes back as the reply's error message: plain text, which WebKit hands to the page
    // as it is, and which the relay tells from WebKit's own errors by its mark. A reply value would
    // have to be a JavaScript value of the context WebKit keeps for script messages, which it drops
    // soon after: a value made later (after a dialog, or file-system work) in the message's context,
    // held that long, or in a context of ours, corrupted the heap, and the program crashed.
    auto send = [pending](const Answer& answer) {
      std::string text;
      try {
        text = reply_text(answer);
      } catch (const std::bad_alloc&) {
        text = reply_text(out_of_memory());
      }
      webkit_script_message_reply_return_error_message(pending->reply, text.c_str());
    };
    if (!jsc_value_is_object(message)) {
      send({false, "\"invalid bridge message\""});
      return TRUE;
    }
    // The relay reports the calling document's origin; the web view's own
    // address must agree, so a page that got into the view some other way
    // reaches nothing.
    Caller caller;
    std::string command;
    std::string args;
    try {
      caller = {self->context().window.label, property_text(message, "origin")};
      command = property_text(message, "command");
      args = property_text(message, "args");  // an archive's bytes, say: can be large
    } catch (const std::bad_alloc&) {
      send(out_of_memory());
      return TRUE;
    }
    const char* view_uri = webkit_web_view_get_uri(self->main_view_);
    if (!view_uri || !self->on_app_origin(view_uri)) caller.origin.clear();
    self->handle_call(caller, command, args, send);
    return TRUE;
  }

  static std::string request_uri(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  }

  static gboolean on_main_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (webkit_response_policy_decision_is_main_frame_main_resource(response) && !self->main_frame_may_show(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    const std::string uri = request_uri(navigation);
    NavigationDecision decided;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      decided = self->decide_new_window(uri);
    } else {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      decided = self->decide_navigation(
          {uri, webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
           static_cast<bool>(webkit_navigation_action_is_user_gesture(action))});
    }
    if (decided == NavigationDecision::load) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
      self->carry_out(decided, uri);
    }
    return TRUE;
  }

  // What a navigation that does not load in its frame turns into.
  void carry_out(NavigationDecision decided, const std::string& uri) {
    switch (decided) {
      case NavigationDecision::open_in_browser:
        gtk_show_uri_on_window(main_window_ ? GTK_WINDOW(main_window_) : nullptr, uri.c_str(), GDK_CURRENT_TIME, nullptr);
        break;
      case NavigationDecision::open_viewer:
        open_viewer(uri);
        break;
      case NavigationDecision::save:
        save_download(uri);
        break;
      case NavigationDecision::load:
      case NavigationDecision::ignore:
        break;
    }
  }

  // The context menu keeps only what the rules keep. A new web view asked
  // for (the menu's "Open Link in New Window") is never made: the link goes
  // where a click on it with a target goes.
  void connect_menu_and_new_windows(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(&GtkShell::on_context_menu), this);
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
                       auto* self = static_cast<GtkShell*>(data);
                       const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       self->carry_out(self->decide_new_window(uri), uri);
                       return static_cast<GtkWidget*>(nullptr);
                     }),
                     this);
  }

  static MenuItem menu_item_kind(WebKitContextMenuAction action) {
    switch (action) {
      case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
        return MenuItem::copy;
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        return MenuItem::open_link_in_new_window;
      default:
        return MenuItem::other;
    }
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                  gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    const char* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* it = items; it; it = it->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(it->data);
      // Separators go too: what stays is a short list.
      if (webkit_context_menu_item_is_separator(item) ||
          !self->keeps_menu_item(menu_item_kind(webkit_context_menu_item_get_stock_action(item)), link ? link : "")) {
        webkit_context_menu_remove(menu, item);
      }
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0;
  }

  // The engine does not tell at navigation time whether a frame is the main
  // frame, and documents such as about:blank get no response to refuse. So a
  // document the main frame may not show is undone once committed: back to
  // the page it left (restored from the back-forward cache with its state),
  // else the start page.
  static void on_main_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && self->main_frame_may_show(uri)) return;
    if (webkit_web_view_can_go_back(view)) {
      webkit_web_view_go_back(view);
    } else {
      webkit_web_view_load_uri(view, self->start_url().c_str());
    }
  }

  // A dead page process leaves the last picture and answers nothing: load
  // the start page again in a new one, unless the rules give up.
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    // Only this program could end it on purpose, and it never does.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->main_window_ == nullptr) return;
    if (self->reload_after_page_crash(std::chrono::steady_clock::now())) {
      webkit_web_view_load_uri(view, self->start_url().c_str());
    }
  }

  // A plain window showing one media address: no bridge, nothing else loads.
  void open_viewer(const std::string& uri) {
    const ViewerWindow window = viewer_window();
    GtkWidget* viewer = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(viewer), window.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(viewer), static_cast<gint>(window.width), static_cast<gint>(window.height));
    set_icon(GTK_WINDOW(viewer));
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    if (!window.document_scripts) {
      WebKitUserScript* pdf_options =
          webkit_user_script_new(bridge::viewer_pdf_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content.get(), pdf_options);
      webkit_user_script_unref(pdf_options);
    }
    GObjectPtr<WebKitSettings> settings(new_view_settings());
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                              content.get(), "settings", settings.get(), nullptr));
    connect_menu_and_new_windows(WEBKIT_WEB_VIEW(view));
    g_signal_connect(view, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                                           WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                       if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                       const bool load = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                                         static_cast<GtkShell*>(data)->decide_viewer_navigation(request_uri(
                                             WEBKIT_NAVIGATION_POLICY_DECISION(decision))) == NavigationDecision::load;
                       if (load) {
                         webkit_policy_decision_use(decision);
                       } else {
                         webkit_policy_decision_ignore(decision);
                       }
                       return TRUE;
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(viewer), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
    gtk_widget_show_all(viewer);
  }

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    const std::string uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (self->decide_download(uri) == DownloadDecision::save_ourselves) {
      webkit_download_cancel(download);
      self->save_download(uri);
      return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(&GtkShell::on_decide_destination), self);
  }

  // Other downloads (e.g. a blob the page made): the engine writes them once
  // the user has chosen where; the download waits for the answer.
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    GObjectPtr<WebKitDownload> held(WEBKIT_DOWNLOAD(g_object_ref(download)));
    auto* pending = new GObjectPtr<WebKitDownload>(std::move(held));
    self->save_dialog_impl(self->save_dialog_for(suggested_name ? suggested_name : ""),
                           [pending](std::optional<std::filesystem::path> chosen) {
                             std::unique_ptr<GObjectPtr<WebKitDownload>> download(pending);
                             if (!chosen) return webkit_download_cancel(download->get());
                             GString_ uri(g_filename_to_uri(chosen->c_str(), nullptr, nullptr));
                             webkit_download_set_allow_overwrite(download->get(), TRUE);
                             webkit_download_set_destination(download->get(), uri.get());
                           });
    return TRUE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context().app.name.c_str());
    const SemanticVersion& version = self->context().app.version;
    webkit_application_info_set_version(info, static_cast<guint64>(version.major), static_cast<guint64>(version.minor),
                                        static_cast<guint64>(version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                       return static_cast<GtkShell*>(data)->main_view_;
                     }),
                     self);
  }

  GObjectPtr<GtkApplication> application_;
  WebKitWebContext* web_context_ = nullptr;
  GtkWidget* main_window_ = nullptr;
  WebKitWebView* main_view_ = nullptr;
  std::unique_ptr<MediaRelay> relay_;
  GObjectPtr<GSocket> refusing_;  // the proxy port that refuses every connection
};

}  // namespace

std::expected<std::unique_ptr<Shell>, std::string> make_platform_shell(ShellParts parts, ShellContext context) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("GTK cannot be initialised: no display to open");
  // An X error ends the program unless it is trapped, and a window of ours that someone else
  // destroys (a viewer window killed from outside, not closed) gives errors for requests still on
  // their way to it. A trap that stays open takes every error: nothing of the window system's
  // failures on a window that is gone may take the main window and the library with it.
  if (GdkDisplay* display = gdk_display_get_default(); GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_error_trap_push(display);
  }
  return std::make_unique<GtkShell>(std::move(parts), std::move(context));
}

}  // namespace zelvanto::shell
