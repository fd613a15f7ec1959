#include "platform/web/page_save_files.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, strikepoint_sync_saves, (), { Module.strikepointSave.sync(); });
EM_JS(int, strikepoint_save_lock_state, (), { return Module.strikepointSave.lockState; });
// clang-format on

namespace sp::web {

namespace {

// The same numbers as save_storage.js.
enum PageLock { kHeld = 0, kInUse = 1, kUnavailable = 2 };

class PageSaveFiles final : public SaveFiles {
public:
    FileBytes read(const std::filesystem::path& file, size_t max_size) override {
        return files_->read(file, max_size);
    }

    std::filesystem::path move_aside(const std::filesystem::path& file) override {
        std::filesystem::path moved = files_->move_aside(file);
        if (!moved.empty()) sync_saves_to_page();
        return moved;
    }

    bool replace(const SavePaths& paths, std::string_view content) override {
        const bool replaced = files_->replace(paths, content);
        if (replaced) sync_saves_to_page();
        return replaced;
    }

    // Only one tab of the game writes the progress: the page took (or was refused) the lock
    // before the game started, and holds it for the tab's life.
    FolderLock lock(const std::filesystem::path&) override {
        FolderLock out;
        switch (strikepoint_save_lock_state()) {
            case kHeld:
                out.state = FolderLock::State::held;
                break;
            case kInUse:
                out.state = FolderLock::State::in_use;
                break;
            default:
                out.problem = "this browser has no Web Locks";
                out.state = FolderLock::State::unavailable;
        }
        held_ = out.state == FolderLock::State::held;
        return out;
    }

    bool lock_still_held(const std::filesystem::path&) override { return held_; }

private:
    std::unique_ptr<SaveFiles> files_ = posix_save_files();
    bool held_ = false;
};

}  // namespace

std::unique_ptr<SaveFiles> page_save_files() { return std::make_unique<PageSaveFiles>(); }

void sync_saves_to_page() { strikepoint_sync_saves(); }

}  // namespace sp::web
