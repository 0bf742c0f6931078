// The file-system scope against realpath(3), over a tree with links that
// escape, dangle and loop. Input bytes pick the path's components, so every
// run walks that tree. A path is allowed exactly when realpath puts it inside
// the folder, and then the scope answers realpath's path; a path realpath
// cannot resolve is never allowed outside the folder.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "test_files.hpp"
#include "zelvanto/shell_context.hpp"

namespace fs = std::filesystem;

namespace {

struct Tree {
  fs::path base;
  fs::path app;
  std::string app_real;
  zelvanto::shell::FsScope scope;
};

Tree make_tree() {
  const fs::path base = fs::temp_directory_path() / ("zelvanto-fs-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const fs::path app = base / "data" / "com.example.app";
  const fs::path outside = base / "outside";
  zelvanto::test_files::write_file(app / "zelvantos" / "index.json", "[]");
  zelvanto::test_files::write_file(outside / "picked.zelvanto", "picked");
  fs::create_directories(base / "data" / "com.example.app-evil");
  fs::create_directory_symlink(outside, app / "link-out");
  fs::create_directory_symlink(app / "zelvantos", app / "link-in");
  fs::create_directory_symlink("../com.example.app-evil", app / "relative-out");
  fs::create_symlink(outside / "not-yet", app / "dangling-out");
  fs::create_symlink(app / "zelvantos" / "not-yet.json", app / "dangling-in");
  fs::create_symlink(app / "loop-b", app / "loop-a");
  fs::create_symlink(app / "loop-a", app / "loop-b");
  fs::create_directory_symlink(app, app / "zelvantos" / "up");
  static const fs::path made = base;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  });
  char real[PATH_MAX];
  if (::realpath(app.c_str(), real) == nullptr) __builtin_trap();
  return Tree{base, app, real, zelvanto::shell::FsScope(app)};
}

Tree& tree() {
  static Tree t = make_tree();
  return t;
}

bool inside(std::string_view path, std::string_view root) {
  return path == root || (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view parts[] = {
      "..",        ".",           "zelvantos",    "index.json",  "link-out",   "link-in",
      "dangling-out", "dangling-in", "loop-a",   "picked.zelvanto", "new",    "",
      "com.example.app-evil", "data", "outside", "relative-out", "up",        "not-yet.json",
  };
  Tree& t = tree();
  std::string path = t.app.string();
  for (std::size_t i = 0; i < size && i < 24; ++i) {
    path += '/';
    path += parts[data[i] % std::size(parts)];
  }
  const auto checked = t.scope.check(path);
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) != nullptr) {
    const bool allowed = inside(real, t.app_real);
    if (checked.has_value() != allowed) __builtin_trap();
    if (checked && checked->string() != real) __builtin_trap();
  } else if (checked && !inside(checked->string(), t.app_real)) {
    __builtin_trap();
  }
  return 0;
}
