#include "zelvanto/shell.hpp"

// Apart from the rest of the neutral layer: this is the one place that needs
// a platform backend linked in.
namespace zelvanto::shell {

Builder& Builder::service(Service service) {
  parts_.services.push_back(service);
  return *this;
}

Builder& Builder::manage(std::shared_ptr<void> state) {
  parts_.managed_state.push_back(std::move(state));
  return *this;
}

Builder& Builder::register_scheme(std::string name, SchemeHandler handler) {
  parts_.schemes.emplace_back(std::move(name), std::move(handler));
  return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
  parts_.commands = std::move(handler);
  return *this;
}

std::expected<std::unique_ptr<Shell>, std::string> Builder::build(ShellContext context) && {
  return make_platform_shell(std::move(parts_), std::move(context));
}

}  // namespace zelvanto::shell
