#pragma once
// The file system as the store needs it: reading a file whole, replacing the save durably with
// the old one kept as the backup, moving a damaged file aside, and the save folder's lock.
// The store knows the save's format and which file to trust; everything that touches the
// system's durability calls and locks is here, so another platform brings its own backend.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sp {

struct FileBytes {
    // Unreadable: the file is there but the system would not let us read it (permission, an
    // I/O error, no file descriptors left). That says nothing about its content.
    enum class State { missing, read, unreadable, not_regular, too_large };
    State state = State::missing;
    std::string content;
    std::string problem;      // why, when unreadable
    int64_t modified_ns = 0;  // last change, in nanoseconds of the system clock
};

// The three names of a save: the save itself, its backup and the temporary a flush writes.
struct SavePaths {
    std::filesystem::path save, backup, temp;
};

struct FolderLock {
    enum class State {
        held,         // this copy of the game holds it
        in_use,       // another running copy holds it
        unavailable,  // no lock could be made; saving goes on without one
    };
    State state = State::unavailable;
    std::string problem;  // why, when unavailable
};

class SaveFiles {
public:
    virtual ~SaveFiles() = default;

    // Reads at most `max_size` bytes; a FIFO or a device in place of the file never blocks.
    virtual FileBytes read(const std::filesystem::path& file, size_t max_size) = 0;
    // Renames a damaged file to the first free "<name>.damaged-<N>", never replacing an
    // earlier copy. The new path, or an empty one (logged) when it could not be moved.
    virtual std::filesystem::path move_aside(const std::filesystem::path& file) = 0;
    // Makes `content` the save: written to the temporary and synced, the save renamed to the
    // backup, the temporary to the save, the folder synced. False (logged) when any step
    // failed; the folder then holds what it held before.
    virtual bool replace(const SavePaths& paths, std::string_view content) = 0;

    // Takes the folder's lock on `lock_file`, held until the next lock() or the end of this
    // object. Advisory: it stops only other copies of the game, which all take it first.
    virtual FolderLock lock(const std::filesystem::path& lock_file) = 0;
    // True while the lock taken last still sits on `lock_file` (the folder may have been
    // removed and made again since).
    virtual bool lock_still_held(const std::filesystem::path& lock_file) = 0;
};

// POSIX files: the desktop's backend, and under the browser's one (its files live in memory
// until they are synced to the page's storage).
std::unique_ptr<SaveFiles> posix_save_files();

}  // namespace sp
