#pragma once
// Reading asset files (scenes, templates, textures, sounds) whole, for every asset kind alike.
// Only a regular file is read: a FIFO, device or socket in an asset's place is refused at once
// instead of blocking the game, and no file larger than kMaxAssetFileBytes is taken in.

#include <cstdint>
#include <filesystem>
#include <string>

namespace sp {

// Far above any real asset; keeps a hostile file from costing unbounded memory.
inline constexpr uintmax_t kMaxAssetFileBytes = uintmax_t(64) << 20;

enum class AssetRead { read, missing, unusable };

// What tells one content of a file from another without reading it: what a save or copy
// over it changes (the status change time also moves when a tool puts the old modification
// time back).
struct AssetVersion {
    int64_t modified_s = 0, modified_ns = 0;
    int64_t changed_s = 0, changed_ns = 0;
    uintmax_t size = 0;
    uintmax_t inode = 0;
    friend bool operator==(const AssetVersion&, const AssetVersion&) = default;
};

// The whole of `file` in `bytes`, and in `version` (when given) the version read. Otherwise
// `why` says what is wrong, worded to follow the file's name ("does not exist", "is a FIFO,
// not a regular file", ...), and `bytes` is left as it was.
AssetRead read_asset_file(const std::filesystem::path& file, std::string& bytes, std::string& why,
                          AssetVersion* version = nullptr);

// The version of `file` now; false when it cannot be told (no such file, say).
bool asset_version(const std::filesystem::path& file, AssetVersion& version);

}  // namespace sp
