#pragma once
// The persistent integer store: the game's saved progress. Values are 32-bit integers under
// text keys. Reads see writes at once; flush() makes every write so far durable (temporary
// file, fsync, atomic rename over the old file, fsync of the folder). The previous good file is
// kept beside the save as a backup, so a save damaged on disk costs at most the writes since
// the flush before it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace sp {

class Store {
public:
    // Opens (or starts) the save in `folder`, creating the folder when needed. A damaged or
    // unreadable save is reported in the log, moved aside and replaced by the backup copy, or
    // by an empty store when there is none; opening never fails.
    explicit Store(std::filesystem::path folder);
    // Writes what was not flushed yet (a clean exit keeps every write).
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int32_t read(std::string_view key) const;  // 0 when absent
    void write(std::string_view key, int32_t value);
    bool contains(std::string_view key) const;
    // True when everything is durable; false (and logged) when the disk refused the write.
    bool flush();
    bool dirty() const { return dirty_; }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / kFileName; }
    std::filesystem::path backup_file() const { return folder_ / kBackupName; }
    // Where a damaged file found at opening was moved to; empty when none was found.
    const std::filesystem::path& damaged_copy() const { return damaged_copy_; }
    const std::map<std::string, int32_t, std::less<>>& values() const { return values_; }

    static constexpr const char* kFileName = "progress.sav";
    static constexpr const char* kBackupName = "progress.sav.bak";

    // The save folder for this user: `override_dir` when set, else $STRIKEPOINT_SAVE_DIR,
    // else $XDG_DATA_HOME/strikepoint (when absolute), else ~/.local/share/strikepoint, and
    // ./strikepoint-save when not even $HOME is set.
    static std::filesystem::path default_folder(const std::filesystem::path& override_dir = {});

private:
    std::filesystem::path folder_;
    std::map<std::string, int32_t, std::less<>> values_;
    std::filesystem::path damaged_copy_;
    bool dirty_ = false;
};

}  // namespace sp
