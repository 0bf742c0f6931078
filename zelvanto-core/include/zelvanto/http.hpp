// One HTTP response as a custom URI scheme answers it: the backend's scheme
// handler builds it, the shell hands it to the web view.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zelvanto {

// A response body: a view of bytes together with the shared owner that keeps
// them alive. Bytes of its own move into such an owner; an archive entry is
// answered as a view into the archive's storage, so no copy is made and the
// bytes stay valid for as long as any copy of the body (or of its keeper)
// lives, even after the archive is closed.
class HttpBody {
 public:
  HttpBody() = default;
  HttpBody(std::vector<std::uint8_t> bytes) {  // NOLINT: implicit, bytes of its own
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    view_ = *owned;
    keeper_ = std::move(owned);
  }
  HttpBody(std::initializer_list<std::uint8_t> bytes) : HttpBody(std::vector<std::uint8_t>(bytes)) {}
  HttpBody(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> view)
      : keeper_(std::move(keeper)), view_(view) {}

  std::span<const std::uint8_t> bytes() const { return view_; }
  const std::uint8_t* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  const std::uint8_t* begin() const { return view_.data(); }
  const std::uint8_t* end() const { return view_.data() + view_.size(); }
  // What keeps the bytes alive; hand it on to whoever reads them later.
  const std::shared_ptr<const void>& keeper() const { return keeper_; }

  friend bool operator==(const HttpBody& a, const HttpBody& b) { return std::ranges::equal(a.view_, b.view_); }

 private:
  std::shared_ptr<const void> keeper_;
  std::span<const std::uint8_t> view_;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  HttpBody body;
};

}  // namespace zelvanto
