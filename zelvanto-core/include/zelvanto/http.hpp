// One HTTP response as a custom URI scheme answers it: the backend's scheme
// handler builds it, the shell hands it to the web view.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelvanto {

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

}  // namespace zelvanto
