/*
 * Resolves the running binary through /proc/self/exe, so the working directory does not matter,
 * and accepts the content folder only if it holds a scenes folder.
 */
#include "app/install_dirs.h"

#include <system_error>

namespace sp::app {

std::filesystem::path installed_asset_dir() {
    std::error_code ec;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || binary.empty()) return {};
    const std::filesystem::path dir =
        (binary.parent_path() / STRIKEPOINT_ASSETS_FROM_BIN).lexically_normal();
    if (!std::filesystem::is_directory(dir / "scenes", ec)) return {};
    return dir;
}

}  // namespace sp::app
