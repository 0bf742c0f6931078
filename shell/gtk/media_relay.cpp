#include "media_relay.hpp"

#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace zelvanto::shell {

namespace {

constexpr std::size_t token_bytes = 32;

// The part of a body of `size` bytes that the request's Range asks for.
// libsoup parses the header but leaves the ranges unclamped. A Range it
// cannot parse asks for the whole body. The range is cut here, as a view of
// the body: libsoup's own cut copies the whole body first, on every seek of a
// player, and answers several ranges with a copy of the body for each. Of
// several ranges only the first one that starts inside the body is answered,
// which a client reads from Content-Range like any single range.
struct Part {
  enum { whole, slice, past_end } kind = whole;
  goffset start = 0;
  goffset end = 0;  // inclusive
};

Part asked_part(SoupServerMessage* message, goffset size) {
  SoupMessageHeaders* request = soup_server_message_get_request_headers(message);
  SoupRange* ranges = nullptr;
  int count = 0;
  if (!soup_message_headers_get_ranges(request, size, &ranges, &count)) return {};
  Part part{Part::past_end};
  for (int i = 0; i < count; ++i) {
    const goffset start = std::max<goffset>(ranges[i].start, 0);  // a suffix longer than the body
    if (start >= size) continue;
    const goffset end = ranges[i].end < 0 || ranges[i].end >= size ? size - 1 : ranges[i].end;
    part = {Part::slice, start, end};
    break;
  }
  soup_message_headers_free_ranges(request, ranges);
  return part;
}

std::expected<std::string, std::string> new_token() {
  if (sodium_init() < 0) return std::unexpected("no random source for the media relay");
  std::array<unsigned char, token_bytes> raw{};
  randombytes_buf(raw.data(), raw.size());
  std::array<char, token_bytes * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  sodium_memzero(raw.data(), raw.size());
  std::string token(hex.data());
  sodium_memzero(hex.data(), hex.size());
  return token;
}

}  // namespace

// One connection handed to the server. The server owns the connection; the
// relay only watches it (a weak reference) until the server lets it go.
struct MediaRelay::Client {
  MediaRelay* relay = nullptr;
  GSocketConnection* connection = nullptr;  // null once it is gone
  GSocketAddress* remote = nullptr;         // ours: the key in clients_
  GSource* idle = nullptr;                  // armed while no request is being answered

  void stop_idle() {
    if (idle == nullptr) return;
    g_source_destroy(idle);
    g_source_unref(idle);
    idle = nullptr;
  }
  ~Client() {
    stop_idle();
    if (connection != nullptr) g_object_weak_unref(G_OBJECT(connection), &gone, this);
    g_object_unref(remote);
  }
  static void gone(gpointer self, GObject*) {
    auto* client = static_cast<Client*>(self);
    client->connection = nullptr;
    client->relay->forget(client);
  }
};

MediaRelay::MediaRelay(RelayAnswer answer, std::string token, RelayLimits limits)
    : answer_(std::move(answer)), prefix_("/" + std::move(token) + "/"), limits_(limits) {}

MediaRelay::~MediaRelay() {
  if (service_ != nullptr) {
    g_signal_handlers_disconnect_by_data(service_, this);
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
  if (server_ != nullptr) {
    g_signal_handlers_disconnect_by_data(server_, this);
    soup_server_disconnect(server_);
  }
  clients_.clear();
  if (server_ != nullptr) g_object_unref(server_);
  if (context_ != nullptr) g_main_context_unref(context_);
}

std::expected<std::unique_ptr<MediaRelay>, std::string> MediaRelay::start(RelayAnswer answer, RelayLimits limits) {
  auto token = new_token();
  if (!token) return std::unexpected(token.error());
  std::unique_ptr<MediaRelay> relay(new MediaRelay(std::move(answer), std::move(*token), limits));
  relay->context_ = g_main_context_ref_thread_default();

  // Raw paths: the scheme's handler decodes the entry name itself, by its own rules.
  relay->server_ = soup_server_new("raw-paths", TRUE, nullptr);
  soup_server_add_handler(relay->server_, nullptr, &MediaRelay::on_request, relay.get(), nullptr);
  g_signal_connect(relay->server_, "request-read", G_CALLBACK(&MediaRelay::on_request_read), relay.get());
  g_signal_connect(relay->server_, "request-finished", G_CALLBACK(&MediaRelay::on_request_done), relay.get());
  g_signal_connect(relay->server_, "request-aborted", G_CALLBACK(&MediaRelay::on_request_done), relay.get());

  // Our own listener, so that a connection is counted and watched before the
  // server sees it; libsoup's own accepts without a bound.
  relay->service_ = g_socket_service_new();
  auto* listener = G_SOCKET_LISTENER(relay->service_);
  // The kernel holds connections waiting to be accepted, not our descriptors.
  // A long queue lets a burst reach the accept loop at once, which closes the
  // excess; a short one would leave it half-open in the kernel, arriving over
  // half a minute of retries and keeping the relay full all that time.
  g_socket_listener_set_backlog(listener, SOMAXCONN);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  g_object_unref(loopback);
  GSocketAddress* bound = nullptr;
  GError* error = nullptr;
  const bool listening = g_socket_listener_add_address(listener, address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                                       nullptr, &bound, &error);
  g_object_unref(address);
  if (!listening) {
    std::string text = "the media relay cannot listen on 127.0.0.1: " + std::string(error->message);
    g_error_free(error);
    return std::unexpected(std::move(text));
  }
  const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  if (port <= 0) return std::unexpected("the media relay has no port");
  g_signal_connect(relay->service_, "incoming", G_CALLBACK(&MediaRelay::on_incoming), relay.get());
  g_socket_service_start(relay->service_);
  relay->base_ = "http://127.0.0.1:" + std::to_string(port) + relay->prefix_;
  return relay;
}

gboolean MediaRelay::on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
  static_cast<MediaRelay*>(self)->admit(connection);
  return TRUE;
}

void MediaRelay::admit(GSocketConnection* connection) {
  GSocketAddress* local = nullptr;
  GSocketAddress* remote = nullptr;
  if (clients_.size() < limits_.connections) {
    local = g_socket_connection_get_local_address(connection, nullptr);
    remote = g_socket_connection_get_remote_address(connection, nullptr);
  }
  if (local == nullptr || remote == nullptr) {
    if (local != nullptr) g_object_unref(local);
    if (remote != nullptr) g_object_unref(remote);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return;
  }
  auto client = std::make_unique<Client>();
  client->relay = this;
  client->connection = connection;
  client->remote = remote;
  g_object_weak_ref(G_OBJECT(connection), &Client::gone, client.get());
  watch_idle(*client);
  clients_.emplace(remote, std::move(client));
  // The server keeps these very address objects; its messages report them.
  soup_server_accept_iostream(server_, G_IO_STREAM(connection), local, remote, nullptr);
  g_object_unref(local);
}

MediaRelay::Client* MediaRelay::client_of(SoupServerMessage* message) {
  const auto found = clients_.find(soup_server_message_get_remote_address(message));
  return found == clients_.end() ? nullptr : found->second.get();
}

// Idle is the time without a request being answered: from the accept until a
// whole request is read, and after its answer. An answer still being written
// to a slow player is not idle. An idle connection is shut down; the server
// then reads its end and lets it go.
void MediaRelay::watch_idle(Client& client) {
  client.stop_idle();
  client.idle = g_timeout_source_new(static_cast<guint>(limits_.idle.count()));
  g_source_set_callback(
      client.idle,
      +[](gpointer self) {
        auto* client = static_cast<Client*>(self);
        g_source_unref(std::exchange(client->idle, nullptr));
        if (client->connection != nullptr) {
          g_socket_shutdown(g_socket_connection_get_socket(client->connection), TRUE, TRUE, nullptr);
        }
        return G_SOURCE_REMOVE;
      },
      &client, nullptr);
  g_source_attach(client.idle, context_);
}

void MediaRelay::forget(Client* client) { clients_.erase(client->remote); }

void MediaRelay::on_request_read(SoupServer*, SoupServerMessage* message, gpointer self) {
  if (Client* client = static_cast<MediaRelay*>(self)->client_of(message)) client->stop_idle();
}

void MediaRelay::on_request_done(SoupServer*, SoupServerMessage* message, gpointer self) {
  auto* relay = static_cast<MediaRelay*>(self);
  if (Client* client = relay->client_of(message)) relay->watch_idle(*client);
}

void MediaRelay::on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
  static_cast<const MediaRelay*>(self)->serve(message);
}

void MediaRelay::serve(SoupServerMessage* message) const {
  const char* method = soup_server_message_get_method(message);
  // The path as it came: still percent-encoded, as the scheme's handler reads it.
  const std::string_view path = g_uri_get_path(soup_server_message_get_uri(message));
  // One request per connection: the relay's own listener is not libsoup's,
  // and libsoup keeps connections alive only on its own listeners.
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
  const bool allowed = (method == SOUP_METHOD_GET || method == SOUP_METHOD_HEAD) && path.size() > prefix_.size() &&
                       sodium_memcmp(path.data(), prefix_.data(), prefix_.size()) == 0;
  if (!allowed) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }

  HttpResponse response = answer_(path.substr(prefix_.size()));
  const auto size = static_cast<goffset>(response.body.size());
  const Part part = response.status == SOUP_STATUS_OK ? asked_part(message, size) : Part{};
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  if (part.kind == Part::past_end) {
    soup_server_message_set_status(message, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
    soup_message_headers_replace(headers, "Content-Range", ("bytes */" + std::to_string(size)).c_str());
    return;
  }

  soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
  for (const auto& [name, value] : response.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  if (response.status == SOUP_STATUS_OK) soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  if (response.body.empty()) return;
  GBytes* body = body_bytes(response.body);
  if (part.kind == Part::slice) {
    GBytes* whole = body;
    body = g_bytes_new_from_bytes(whole, static_cast<gsize>(part.start), static_cast<gsize>(part.end - part.start + 1));
    g_bytes_unref(whole);
    soup_server_message_set_status(message, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
    soup_message_headers_set_content_range(headers, part.start, part.end, size);
  }
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), body);
  g_bytes_unref(body);
}

GBytes* body_bytes(const HttpBody& body) {
  auto* keeper = new std::shared_ptr<const void>(body.keeper());
  return g_bytes_new_with_free_func(
      body.data(), body.size(), +[](gpointer data) { delete static_cast<std::shared_ptr<const void>*>(data); }, keeper);
}

}  // namespace zelvanto::shell
