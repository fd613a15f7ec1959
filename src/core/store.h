#pragma once
// The persistent integer store: the game's saved progress. Values are 32-bit integers under
// text keys. Reads see writes at once; flush() makes every write so far durable (temporary
// file, fsync, atomic rename over the old file, fsync of the folder). The previous good file is
// kept beside the save as a backup, so a save damaged on disk costs at most the writes since
// the flush before it. The store holds an advisory lock on its folder for its whole life: a
// second copy of the game on the same folder reads the progress but never writes it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/save_files.h"

namespace sp {

class Store {
public:
    // Opens (or starts) the save in `folder`, creating the folder when needed, and takes the
    // folder's lock. The save is used, or its backup when the save fails the checks, or a
    // complete temporary left by a crash when it is newer than either. A damaged file is reported
    // in the log and moved aside; a file that cannot be read (permission, I/O error) is left
    // untouched and the store does not save, so it cannot be overwritten. Opening never fails.
    // `files` reaches the file system (the system's own when null).
    explicit Store(std::filesystem::path folder, std::unique_ptr<SaveFiles> files = nullptr);
    // Writes what was not flushed yet (a clean exit keeps every write).
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int32_t read(std::string_view key) const;  // 0 when absent
    void write(std::string_view key, int32_t value);
    bool contains(std::string_view key) const;
    // Forgets `key`, so readers take their default again (a setting reset); no-op when absent.
    void erase(std::string_view key);
    // Rises on every write and erase, so whoever applies a setting can tell cheaply, each
    // frame, that something changed and read its keys again.
    uint32_t generation() const { return generation_; }
    // True when everything is durable; false (and logged) when the disk refused the write or
    // the store does not save (see problem()). The next flush tries again.
    bool flush();
    bool dirty() const { return dirty_; }

    // Why progress is not being saved, if it is not.
    enum class Problem {
        none,
        in_use,        // another running copy of the game holds the save folder
        unreadable,    // the save is there but could not be read; it is left untouched
        write_failed,  // the last flush failed; the next one tries again
    };
    Problem problem() const { return problem_; }
    // The problem in a line for the player; empty with Problem::none.
    const std::string& problem_text() const { return problem_text_; }
    // Rises each time the problem appears, changes or clears, so it is told once per change.
    uint32_t problem_changes() const { return problem_changes_; }
    // False when flushes write nothing for the rest of the store's life.
    bool writable() const { return problem_ != Problem::in_use && problem_ != Problem::unreadable; }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / kFileName; }
    std::filesystem::path backup_file() const { return folder_ / kBackupName; }
    // Where a damaged file found at opening was moved to; empty when none was found.
    const std::filesystem::path& damaged_copy() const { return damaged_copy_; }
    const std::map<std::string, int32_t, std::less<>>& values() const { return values_; }

    static constexpr const char* kFileName = "progress.sav";
    static constexpr const char* kBackupName = "progress.sav.bak";
    static constexpr const char* kTempName = "progress.sav.tmp";
    static constexpr const char* kLockName = "progress.lock";

    // The save folder for this user: `override_dir` when set, else $STRIKEPOINT_SAVE_DIR,
    // else $XDG_DATA_HOME/strikepoint (when absolute), else ~/.local/share/strikepoint, and
    // ./strikepoint-save when not even $HOME is set.
    static std::filesystem::path default_folder(const std::filesystem::path& override_dir = {});

private:
    void set_problem(Problem problem, std::string text);
    bool relock();

    std::filesystem::path folder_;
    std::map<std::string, int32_t, std::less<>> values_;
    std::filesystem::path damaged_copy_;
    std::unique_ptr<SaveFiles> files_;
    bool dirty_ = false;
    uint32_t generation_ = 0;
    Problem problem_ = Problem::none;
    std::string problem_text_;
    uint32_t problem_changes_ = 0;
};

}  // namespace sp
