#include "zelvanto/app_config.hpp"

namespace zelvanto::config {

std::expected<shell::ShellContext, std::string> build_app_context(shell::AssetSet assets,
                                                                  std::optional<std::filesystem::path> app_local_data) {
  if (!app_local_data) {
    auto folder = shell::app_local_data_dir(identifier);
    if (!folder) return std::unexpected("shell configuration: " + folder.error());
    app_local_data = std::move(*folder);
  }
  // The library folder of the page, admitted as a folder of its own: when the
  // user has moved it elsewhere and left a link, it is still the library.
  shell::FsScope scope(*app_local_data);
  scope.admit_folder(*app_local_data / "zelvantos");
  shell::WindowConfig window;  // every option not set here keeps its declared value
  window.label = window_label;
  window.start_page = start_page;
  window.title = product_name;
  return shell::ShellContext{
      .app = {std::string(product_name), std::string(version_text), *shell::parse_semantic_version(version_text),
              std::string(identifier)},
      .window = std::move(window),
      .app_scheme = std::string(app_scheme),
      .assets = std::move(assets),
      .window_icon = default_window_icon(),
      .permissions = resolved_permissions(),
      .fs_scope = std::move(scope),
  };
}

}  // namespace zelvanto::config
