/*
 * Runs a MediaRelay on a GLib main context of its own thread and talks to it over real loopback
 * HTTP, through libsoup for well-formed requests and through raw sockets for connections a browser
 * would not make. A FakeAnswer stands behind the relay and records each rest of path it is handed,
 * so a test can tell a request that reached the handler from one the relay refused on its own.
 * RunningRelay hands back the relay's base before any request is sent, and its stop() joins that
 * thread before the port is expected to be closed. The tests cover ranges and tokens, separate
 * relays, the connection cap and idle closing.
 */
#include "media_relay.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace zelvanto::shell {
namespace {

// A rest of path as the handler receives it: an archive id, a slash and a file name that is still
// percent-encoded. FakeAnswer serves only this exact string, so a relay that decoded %20 before
// asking would get a 404.
constexpr std::string_view voice_note = "0123456789abcdef/voice%20note.ogg";

// Builds the 1000-byte entry that FakeAnswer serves, cycling through the lower-case alphabet so
// that each offset holds a known byte. For example, byte 100 is 'a' + 100 % 26 = 'w', which lets a
// range test tell one slice from another.
std::string note_bytes() {
  std::string bytes(1000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// Stands in for the scheme's handler: one archive with one entry, whose name
// only matches while it is still percent-encoded; 404 for everything else.
// Every rest it is asked for is kept.
class FakeAnswer {
 public:
  HttpResponse operator()(std::string_view rest) {
    std::lock_guard lock(mutex_);
    // Recorded under the lock because this runs on the relay's thread while the test thread reads
    // the list through take_asked.
    asked_.emplace_back(rest);
    if (rest != voice_note) return {404, {}, {}};
    const std::string bytes = note_bytes();
    return {200, {{"Content-Type", "audio/ogg"}}, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  }
  // Hands back the rests seen since the last call and leaves the list empty, so each case checks
  // only the requests it caused.
  std::vector<std::string> take_asked() {
    std::lock_guard lock(mutex_);
    return std::exchange(asked_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> asked_;
};

// A relay serving on a main context of its own thread, as the window's event
// loop would; made, run and ended on that thread.
class RunningRelay {
 public:
  // Blocks until the relay thread has tried to start, because base_ is read from the future. The
  // promise lives in this frame, and base.get() keeps the frame alive until set_value has run.
  explicit RunningRelay(RelayAnswer answer, RelayLimits limits = {}) {
    std::promise<std::string> started;
    std::future<std::string> base = started.get_future();
    thread_ = std::thread([this, answer = std::move(answer), limits, &started]() mutable {
      // Makes this context the thread default, so whatever the relay attaches to the
      // thread-default context while starting is dispatched by g_main_loop_run below.
      g_main_context_push_thread_default(context_);
      auto relay = MediaRelay::start(std::move(answer), limits);
      // An empty base marks a failed start. split_base then yields an empty token, which every
      // test asserts against.
      started.set_value(relay ? (*relay)->base() : "");
      // Runs until stop() posts a quit. When start failed, the loop is never entered and the
      // thread ends at once.
      if (relay) g_main_loop_run(loop_);
      // Assigning an error destroys the relay here, on its own thread and while its context is
      // still the thread default, instead of at the end of the lambda after the pop.
      relay = std::unexpected("");
      g_main_context_pop_thread_default(context_);
    });
    base_ = base.get();
  }
  ~RunningRelay() { stop(); }

  void stop() {
    // Makes stop() idempotent, because the destructor calls it again after a test has stopped the
    // relay by hand.
    if (!thread_.joinable()) return;
    // The context is owned by the relay thread, so g_main_context_invoke queues the quit there
    // instead of running it here. The callback returns G_SOURCE_REMOVE so that it runs once.
    g_main_context_invoke(
        context_, +[](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), G_SOURCE_REMOVE; },
        loop_);
    // Joined before the unrefs, so the loop and context outlive every use on the relay thread.
    // Once this returns, the relay's port is closed, which the second test checks.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  const std::string& base() const { return base_; }

 private:
  // Declared before loop_, so it is made first and loop_ can be created on it. Both exist before
  // the constructor body starts the thread that uses them.
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  std::thread thread_;
  std::string base_;
};

// What one request brought back. When no response arrived at all, as when the relay refuses the
// connection or has closed its port, status stays 0 and error holds the transport's message.
struct Fetched {
  unsigned status = 0;
  std::string body;
  std::string content_type, content_length, content_range, accept_ranges;
  std::string error;
};

std::string header(SoupMessage* message, const char* name) {
  const char* value = soup_message_headers_get_one(soup_message_get_response_headers(message), name);
  return value ? value : "";
}

// Makes one synchronous request through a fresh libsoup session, so no connection is carried from
// one call to the next. When range is given, it is sent as the Range header.
Fetched fetch(const char* method, const std::string& uri, const char* range = nullptr) {
  SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new(method, uri.c_str());
  if (range) soup_message_headers_replace(soup_message_get_request_headers(message), "Range", range);
  Fetched fetched;
  GError* error = nullptr;
  if (GBytes* body = soup_session_send_and_read(session, message, nullptr, &error)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    // A null data pointer can come with an empty body, hence the fallback to an empty string of
    // length 0.
    fetched.body.assign(data ? data : "", size);
    g_bytes_unref(body);
    fetched.status = soup_message_get_status(message);
    fetched.content_type = header(message, "Content-Type");
    fetched.content_length = header(message, "Content-Length");
    fetched.content_range = header(message, "Content-Range");
    fetched.accept_ranges = header(message, "Accept-Ranges");
  } else {
    // On failure only error is filled. Every range case asserts that error is empty before looking
    // at the status.
    fetched.error = error->message;
    g_error_free(error);
  }
  g_object_unref(message);
  g_object_unref(session);
  return fetched;
}

struct Base {
  std::string origin;  // http://127.0.0.1:<port>
  std::string token;   // empty when the base has another form
};

Base split_base(const std::string& base) {
  std::smatch match;
  if (!std::regex_match(base, match, std::regex(R"((http://127\.0\.0\.1:\d+)/([0-9a-f]{64})/)"))) return {};
  return {match[1], match[2]};
}

// One request and what it must bring back. asks_answer says whether the relay must pass the rest
// of the path to the handler or refuse the request before reaching it.
struct Case {
  const char* name;
  const char* method;
  std::string path;  // after "http://127.0.0.1:<port>"; "<token>" stands for the relay's token
  const char* range;
  unsigned status;
  std::string body;
  std::string content_type, content_length, content_range;
  bool asks_answer;
};

TEST(MediaRelay, AnswersGetHeadAndRangesOnlyBelowItsToken) {
  const std::string bytes = note_bytes();
  const std::string note = "/<token>/" + std::string(voice_note);
  const std::vector<Case> cases = {
      {"whole entry", "GET", note, nullptr, 200, bytes, "audio/ogg", "1000", "", true},
      {"head: the length, no body", "HEAD", note, nullptr, 200, "", "audio/ogg", "1000", "", true},
      {"a range in the middle", "GET", note, "bytes=100-199", 206, bytes.substr(100, 100), "audio/ogg", "100",
       "bytes 100-199/1000", true},
      {"an open range to the end", "GET", note, "bytes=990-", 206, bytes.substr(990), "audio/ogg", "10",
       "bytes 990-999/1000", true},
      {"a range ending past the end is cut there", "GET", note, "bytes=900-5000", 206, bytes.substr(900), "audio/ogg",
       "100", "bytes 900-999/1000", true},
      {"the last bytes", "GET", note, "bytes=-10", 206, bytes.substr(990), "audio/ogg", "10", "bytes 990-999/1000",
       true},
      {"a suffix longer than the entry", "GET", note, "bytes=-5000", 206, bytes, "audio/ogg", "1000",
       "bytes 0-999/1000", true},
      {"a range past the end", "GET", note, "bytes=1000-1099", 416, "", "", "0", "bytes */1000", true},
      {"several ranges: the first alone, not a multipart copy per range", "GET", note, "bytes=0-9,20-29", 206,
       bytes.substr(0, 10), "audio/ogg", "10", "bytes 0-9/1000", true},
      {"several ranges, one past the end: the one inside", "GET", note, "bytes=2000-2099,5-9", 206, bytes.substr(5, 5),
       "audio/ogg", "5", "bytes 5-9/1000", true},
      {"a range that does not parse: the whole entry", "GET", note, "bytes=x-y", 200, bytes, "audio/ogg", "1000", "",
       true},
      {"unknown archive: the handler's 404", "GET", "/<token>/ffffffffffffffff/voice%20note.ogg", nullptr, 404, "",
       "", "0", "", true},
      {"wrong token", "GET", "/<wrong>/" + std::string(voice_note), nullptr, 404, "", "", "0", "", false},
      {"token without the rest", "GET", "/<token>/", nullptr, 404, "", "", "0", "", false},
      {"token cut short", "GET", "/<short>/" + std::string(voice_note), nullptr, 404, "", "", "0", "", false},
      {"no token", "GET", "/" + std::string(voice_note), nullptr, 404, "", "", "0", "", false},
      {"another method", "POST", note, nullptr, 404, "", "", "0", "", false},
  };

  FakeAnswer fake;
  RunningRelay relay([&fake](std::string_view rest) { return fake(rest); });
  const auto [origin, token] = split_base(relay.base());
  ASSERT_FALSE(token.empty()) << relay.base();
  std::string wrong = token;
  // Flips only the last hex digit between 0 and 1. The wrong token therefore keeps the length and
  // alphabet of a real one and differs from it in one place only.
  wrong.back() = wrong.back() == '0' ? '1' : '0';

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    // Each placeholder becomes the real token, the near miss or the 63-digit prefix before the
    // request is built. A path holds at most one of them.
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<token>", token},
                                      {"<wrong>", wrong}, {"<short>", token.substr(0, 63)}}) {
      if (auto at = path.find(mark); at != std::string::npos) path.replace(at, mark.size(), value);
    }
    const Fetched got = fetch(c.method, origin + path, c.range);
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.content_type, c.content_type);
    EXPECT_EQ(got.content_length, c.content_length);
    EXPECT_EQ(got.content_range, c.content_range);
    if (c.status == 200) {
      EXPECT_EQ(got.accept_ranges, "bytes");
    }
    const std::vector<std::string> asked = fake.take_asked();
    if (c.asks_answer) {
      // Strips the leading slash, the 64-digit token and the slash after it. For the
      // unknown-archive case, the handler must be asked for ffffffffffffffff/voice%20note.ogg
      // exactly once.
      EXPECT_EQ(asked, std::vector<std::string>{path.substr(token.size() + 2)});
    } else {
      EXPECT_TRUE(asked.empty());
    }
  }

}

TEST(MediaRelay, EachRelayHasItsOwnTokenAndItsPortClosesWithIt) {
  FakeAnswer fake;
  auto answer = [&fake](std::string_view rest) { return fake(rest); };
  RunningRelay first(answer);
  RunningRelay second(answer);
  const Base one = split_base(first.base()), two = split_base(second.base());
  ASSERT_FALSE(one.token.empty());
  ASSERT_FALSE(two.token.empty());
  EXPECT_NE(one.token, two.token);

  const std::string note = first.base() + std::string(voice_note);
  EXPECT_EQ(fetch("GET", note).status, 200u);
  // The second relay's origin combined with the first relay's token is refused, so a token works
  // only at the port that issued it.
  EXPECT_EQ(fetch("GET", two.origin + "/" + one.token + "/" + std::string(voice_note)).status, 404u);
  first.stop();
  // After stop(), no connection can be made to the first relay's port, so the fetch ends in a
  // transport error rather than a status.
  EXPECT_NE(fetch("GET", note).error, "");
}


// A plain TCP connection to the relay, as any local process can open one.
class Peer {
 public:
  explicit Peer(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // connected_ stays false when either socket or connect fails. The tests assert it before
    // sending anything.
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Peer() {
    if (fd_ >= 0) close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool connected() const { return connected_; }
  void send_text(std::string_view text) const { ASSERT_EQ(send(fd_, text.data(), text.size(), 0), ssize_t(text.size())); }
  // Whether the relay has closed its end: the next read finds the end of the stream, or a reset.
  bool closed_by_relay() const {
    pollfd ready{fd_, POLLIN, 0};
    // A zero timeout makes this a check, not a wait. If nothing is readable yet, the relay still
    // holds the connection.
    if (poll(&ready, 1, 0) != 1) return false;
    char byte = 0;
    // MSG_PEEK leaves any byte in the buffer. Only end of stream or a reset counts as closed; a
    // byte of data does not.
    const ssize_t got = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }
  // Everything until the relay closes the connection.
  std::string read_all() const {
    std::string all;
    char chunk[1 << 16];
    // Each recv blocks until data, end of stream or an error arrives. The loop stops at the first
    // result that is not positive.
    for (ssize_t got; (got = recv(fd_, chunk, sizeof chunk, 0)) > 0;) all.append(chunk, static_cast<std::size_t>(got));
    return all;
  }

 private:
  int fd_;
  bool connected_ = false;
};

int port_of(const std::string& base) { return std::stoi(split_base(base).origin.substr(sizeof "http://127.0.0.1:" - 1)); }

bool within(std::chrono::milliseconds limit, const std::function<bool()>& holds) {
  // Checks holds before the clock, so a condition that is already true returns at once. Otherwise
  // it polls every 20 ms and gives up once the deadline has passed.
  for (const auto deadline = std::chrono::steady_clock::now() + limit; !holds();) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Counts the peers the relay has already closed. Each check is non-blocking, so calling this in a
// polling loop never stalls.
std::size_t count_closed(const std::vector<std::unique_ptr<Peer>>& peers) {
  std::size_t closed = 0;
  for (const auto& peer : peers) closed += peer->closed_by_relay() ? 1 : 0;
  return closed;
}

TEST(MediaRelay, HoldsAtMostItsCapOfConnectionsAndServesAgainOnceTheyGo) {
  const RelayLimits limits{.idle = std::chrono::minutes(1)};  // nothing closes for being idle here
  FakeAnswer fake;
  RunningRelay relay([&fake](std::string_view rest) { return fake(rest); }, limits);
  const int port = port_of(relay.base());
  const std::string note = relay.base() + std::string(voice_note);

  // Far more idle connections than the cap: the relay keeps the first ones and closes the rest at once.
  const std::size_t opened = limits.connections + 250;
  std::vector<std::unique_ptr<Peer>> peers;
  for (std::size_t i = 0; i < opened; ++i) {
    peers.push_back(std::make_unique<Peer>(port));
    ASSERT_TRUE(peers.back()->connected()) << i;
  }
  // Counts open connections by subtraction. With cap C, C + 250 are opened, so the relay must
  // close exactly 250 of them.
  const auto held = [&] { return opened - count_closed(peers); };
  EXPECT_TRUE(within(std::chrono::seconds(10), [&] { return held() == limits.connections; })) << held();
  // Waits a further 200 ms, so a relay that kept closing connections below the cap would be caught
  // by the next assertion.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(held(), limits.connections);
  // While the cap is full, even a good request is turned away.
  EXPECT_NE(fetch("GET", note).error, "");

  // Once the idle ones are gone, their places are free again.
  peers.clear();
  // The client sockets are closed, but the relay may notice only after a while, so the fetch is
  // retried for up to five seconds.
  EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return fetch("GET", note).status == 200; }));
  const Fetched again = fetch("GET", note);
  EXPECT_EQ(again.status, 200u);
  EXPECT_EQ(again.body, note_bytes());
}

TEST(MediaRelay, ClosesIdleConnectionsButNotAnAnswerBeingStreamed) {
  const RelayLimits limits{.idle = std::chrono::milliseconds(300)};
  // Far more than the socket buffers take, so the answer is still being written while its reader waits.
  constexpr std::size_t big_size = 48u << 20;
  // The handler builds 48 MiB in which byte i is i * 7 % 251. The last byte checked below is
  // therefore (big_size - 1) * 7 % 251.
  RunningRelay relay(
      [](std::string_view rest) {
        if (rest != "0123456789abcdef/big.webm") return HttpResponse{404, {}, {}};
        std::vector<std::uint8_t> bytes(big_size);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
        return HttpResponse{200, {{"Content-Type", "application/octet-stream"}}, std::move(bytes)};
      },
      limits);
  const int port = port_of(relay.base());
  const std::string path = relay.base().substr(relay.base().find('/', sizeof "http://"));

  Peer silent(port);
  Peer half_request(port);  // a request line and a header, never the blank line that ends them
  Peer player(port);
  ASSERT_TRUE(silent.connected() && half_request.connected() && player.connected());
  // Ends with a header line but no blank line, so the request head is never complete and the relay
  // sees a connection that stalls mid-request.
  half_request.send_text("GET " + path + "0123456789abcdef/big.webm HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  player.send_text("GET " + path + "0123456789abcdef/big.webm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

  EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return silent.closed_by_relay(); }));
  EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return half_request.closed_by_relay(); }));
  // The player reads nothing for several idle spans, then gets the whole answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string answer = player.read_all();
  const std::size_t head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, head_end);
  // The body is everything after the blank line that ends the head, four bytes past head_end, and
  // it must be the full 48 MiB.
  EXPECT_EQ(answer.size() - head_end - 4, big_size);
  EXPECT_EQ(static_cast<std::uint8_t>(answer.back()), (big_size - 1) * 7 % 251);
}

}  // namespace
}  // namespace zelvanto::shell
