// Start-up of the desktop program: assembles the shell with the backend and
// runs its event loop on the main thread.
#pragma once

#include <pthread.h>

#include <expected>
#include <functional>
#include <string>

#include "zelvanto/app_config.hpp"

namespace zelvanto::desktop {

// What start-up takes from its surroundings. The program uses the defaults;
// tests replace one piece to reach each start-up failure.
struct StartupParts {
  int (*create_thread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = pthread_create;
  std::function<shell::AssetSet()> assets = config::embedded_assets;
  std::function<std::expected<shell::ShellContext, std::string>(shell::AssetSet)> build_context =
      [](shell::AssetSet assets) { return config::build_app_context(std::move(assets)); };
};

// The start-up thread's stack.
inline constexpr std::size_t startup_stack_size = std::size_t{8} << 20;

// The exit code of a second process on one application-local-data folder
// where no running instance could be asked to come forward (no session bus,
// or the first one runs in another session): EX_TEMPFAIL, try again once the
// other has ended. It writes one line to stderr and touches nothing.
inline constexpr int already_running_exit = 75;

// Returns when the event loop ends normally, and at once (exit code 0) when
// the program already runs in this session, whose window is then brought
// forward. Each start-up failure writes one line to stderr and ends the
// program with exit code 101.
void run(const StartupParts& parts = {});

}  // namespace zelvanto::desktop
