// Start-up: the configuration is built on its own thread with an 8 MiB
// stack, and each of the three start-up failures ends the program with a
// line on stderr and exit code 101.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>

#include "startup.hpp"

namespace zelvanto::desktop {
namespace {

// Libraries linked in start threads of their own: re-run the test binary for
// each death test instead of forking this process.
class StartupDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

// Runs in the death-test child only: start-up never gets a display, and
// nothing of the user's folders is looked at.
void without_display() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("HOME", testing::TempDir().c_str(), 1);
  setenv("XDG_DATA_HOME", testing::TempDir().c_str(), 1);
}

TEST_F(StartupDeathTest, ThreadThatCannotBeCreated) {
  StartupParts parts;
  parts.create_thread = refuse_thread;
  EXPECT_EXIT(run(parts), testing::ExitedWithCode(101),
              "^unable to create thread with 8MiB stack: Resource temporarily unavailable\n$");
}

TEST_F(StartupDeathTest, ShellConfigurationThatCannotBeBuilt) {
  StartupParts parts;
  parts.build_context = [](shell::AssetSet) -> std::expected<shell::ShellContext, std::string> {
    return std::unexpected("shell configuration: cannot find the home folder");
  };
  EXPECT_EXIT(run(parts), testing::ExitedWithCode(101), "^failed to build the shell configuration: .+\n$");
}

TEST_F(StartupDeathTest, ShellThatCannotRun) {
  EXPECT_EXIT((without_display(), run()), testing::ExitedWithCode(101), "^error while running the shell: .+\n$");
}

// The seam reports what it sees on the start-up thread through the failure
// line, since start-up runs (and ends) in the death-test child.
TEST_F(StartupDeathTest, ConfigurationIsBuiltOnceOnAThreadWithAnEightMebibyteStack) {
  static const pthread_t main_thread = pthread_self();
  static int builds = 0;
  StartupParts parts;
  parts.build_context = [](shell::AssetSet) -> std::expected<shell::ShellContext, std::string> {
    pthread_attr_t attributes;
    std::size_t stack_size = 0;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
    const bool on_main_thread = pthread_equal(pthread_self(), main_thread);
    return std::unexpected("stack " + std::to_string(stack_size) + (on_main_thread ? " main" : " own") +
                           " thread, build " + std::to_string(++builds));
  };
  EXPECT_EXIT(run(parts), testing::ExitedWithCode(101),
              "^failed to build the shell configuration: stack 8388608 own thread, build 1\n$");
}

}  // namespace
}  // namespace zelvanto::desktop
