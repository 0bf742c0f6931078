/*
 * Assembles the desktop shell around the backend and runs it. run registers the dialog and
 * file-system services, one shared Opened table behind both the archive scheme and the command
 * handler, and a configuration built on a separate thread, then runs the event loop. Every
 * start-up failure goes through fail, which writes one line to stderr and exits with code 101.
 */
#include "startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "zelvanto/backend.hpp"
#include "zelvanto/shell.hpp"

namespace zelvanto::desktop {

namespace {

constexpr int startup_failure = 101;

// The %.*s form takes an int length, so string views that need not end in a NUL print exactly.
[[noreturn]] void fail(std::string_view what, std::string_view reason) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(what.size()), what.data(), static_cast<int>(reason.size()),
               reason.data());
  std::fflush(stderr);
  std::exit(startup_failure);
}

struct ContextJob {
  const StartupParts* parts;
  std::optional<std::expected<shell::ShellContext, std::string>> result;
};

// Thread entry with the pthread signature: it reaches the job through the void pointer and turns a
// std::exception thrown while building into an error result for the joining thread.
void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->result = job->parts->build_context(job->parts->assets());
  } catch (const std::exception& error) {
    job->result = std::unexpected(std::string(error.what()));
  }
  return nullptr;
}

// The configuration is built once, here, on a thread with an 8 MiB stack;
// the main thread waits for it.
shell::ShellContext context_on_startup_thread(const StartupParts& parts) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, startup_stack_size);
  ContextJob job{&parts, std::nullopt};
  pthread_t thread;
  // Thread creation goes through parts so a test can make it fail; the pthread functions return an
  // error number instead of setting errno, hence strerror(error).
  const int error = parts.create_thread(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) fail("unable to create thread with 8MiB stack", std::strerror(error));
  // The thread writes into job on this frame, so it is joined before job is read or goes out of
  // scope.
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    fail("failed to build the shell configuration", job.result ? job.result->error() : "no result");
  }
  return std::move(**job.result);
}

}  // namespace

void run(const StartupParts& parts) {
  shell::Builder builder;
  builder.service(shell::Service::dialog).service(shell::Service::fs);

  auto opened = std::make_shared<Opened>();
  builder.manage(opened);
  builder.register_scheme(std::string(archive_scheme),
                          [state = opened.get()](std::string_view uri) { return handle_archive_request(uri, *state); });
  builder.command_handler([state = opened.get()](std::string_view name,
                                                 std::string_view args_json) -> std::optional<shell::Answer> {
    auto answer = handle_command(name, args_json, *state);
    if (!answer) return std::nullopt;
    return shell::Answer{answer->ok, std::move(answer->json)};
  });

  shell::ShellContext context = context_on_startup_thread(parts);

  auto app = std::move(builder).build(std::move(context));
  if (!app) fail("error while running the shell", app.error());
  auto ended = (*app)->run();
  if (!ended) fail("error while running the shell", ended.error());
  if (*ended == shell::RunEnd::already_running) {
    const shell::ShellContext& running = (*app)->context();
    std::fprintf(stderr, "%s is already running on %s (locked by %s); this copy ends without touching it\n",
                 running.app.name.c_str(), running.fs_scope.app_local_data().c_str(),
                 (*app)->instance_lock_file().c_str());
    std::fflush(stderr);
    std::exit(already_running_exit);
  }
}

}  // namespace zelvanto::desktop
