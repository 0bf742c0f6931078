// The media relay of the GTK backend: a small HTTP/1.1 server on the loopback
// address for the web view's media player, whose GStreamer source loads only
// http(s) and blob addresses, never our custom schemes. Each request is
// answered from the same scheme answer the web view gets for that path.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zelvanto/http.hpp"

namespace zelvanto::shell {

// The whole answer for the request path "/<token>/<rest>": `rest` exactly as
// it came, still percent-encoded, without query or fragment.
using RelayAnswer = std::function<HttpResponse(std::string_view rest)>;

// How much of the process the relay may hold. Any local process can connect
// to the port before the token is checked, so connections are bounded: an
// idle one (no request being answered) is closed after `idle`, and beyond
// `connections` at once a new one is closed as soon as it is accepted. The
// web view's players keep a few connections at a time, far below the cap.
struct RelayLimits {
  std::size_t connections = 48;
  std::chrono::milliseconds idle{5000};
};

// Listens on 127.0.0.1 at a port the system picks, on the thread-default main
// context of the thread that starts it; `answer` is called on that context's
// thread, one request at a time.
//
// GET and HEAD of /<token>/<rest> get answer(rest): its status, its headers
// and its body, with "Accept-Ranges: bytes" on a 200. A Range request of a 200
// answer becomes 206 with Content-Range and a view of the answer's body: of
// its one range, or of the first range that starts inside the body when
// several are asked (never a multipart copy per range); or 416 with
// "Content-Range: bytes */N" when no range starts inside the body; a Range
// that does not parse gets the whole 200. Any other method or path, a wrong
// or missing token: 404 with no body, and `answer` is not asked. Every answer
// closes its connection ("Connection: close"). The token is 32 random bytes
// (64 hex digits), new for each relay, so other users of the machine cannot
// read through the port. Nothing is logged. The destructor closes the port
// and every connection.
class MediaRelay {
 public:
  static std::expected<std::unique_ptr<MediaRelay>, std::string> start(RelayAnswer answer, RelayLimits limits = {});

  ~MediaRelay();
  MediaRelay(const MediaRelay&) = delete;
  MediaRelay& operator=(const MediaRelay&) = delete;

  // "http://127.0.0.1:<port>/<token>/": a player address is this and the rest.
  const std::string& base() const { return base_; }

 private:
  struct Client;

  MediaRelay(RelayAnswer answer, std::string token, RelayLimits limits);
  static gboolean on_incoming(GSocketService* service, GSocketConnection* connection, GObject* source, gpointer self);
  static void on_request(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                         gpointer self);
  static void on_request_read(SoupServer* server, SoupServerMessage* message, gpointer self);
  static void on_request_done(SoupServer* server, SoupServerMessage* message, gpointer self);
  void admit(GSocketConnection* connection);
  Client* client_of(SoupServerMessage* message);
  void watch_idle(Client& client);
  void forget(Client* client);
  void serve(SoupServerMessage* message) const;

  RelayAnswer answer_;
  std::string prefix_;  // "/<token>/"
  std::string base_;
  RelayLimits limits_;
  SoupServer* server_ = nullptr;
  GSocketService* service_ = nullptr;
  GMainContext* context_ = nullptr;
  // The connections handed to the server, by the remote address the server
  // reports for their messages; each leaves when the server lets go of it.
  std::unordered_map<GSocketAddress*, std::unique_ptr<Client>> clients_;
};

// A response body handed to GLib without a copy: the bytes where they lie,
// with the body's keeper held until the last reader lets go of them.
GBytes* body_bytes(const HttpBody& body);

}  // namespace zelvanto::shell
