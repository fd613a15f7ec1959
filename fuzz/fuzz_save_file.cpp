// Fuzzer input as a save file, opened by the store the way a launch opens it: first as
// progress.sav beside a good backup, then as the backup with no save. Whatever the bytes,
// opening never crashes; a refused file is kept aside byte for byte and the backup (or an empty
// store) stands in; an accepted file is left as it is until the next flush makes it the backup;
// what a flush writes reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/store.h"
#include "match/progress.h"
#include "runtime_fixture.h"

namespace {

namespace fs = std::filesystem;
using sp::Store;
using Values = std::map<std::string, int32_t, std::less<>>;

// A key that needs escapes, written by every run.
constexpr std::string_view kWrittenKey = "fuzz written %\n";

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_save_file: %s\n", what);
    std::abort();
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Folder {
    sp::test::TempDir root{"strikepoint-fuzz-save"};
    fs::path dir = root.path() / "save";
    fs::path save = dir / Store::kFileName;
    fs::path backup = dir / Store::kBackupName;
    std::string good;  // a save written by the store
    Values good_values;

    Folder() {
        {
            Store s(dir);
            s.write(sp::progress::kCoins, 250);
            s.write(sp::progress::kDefaultGun, 1);
            s.write("odd key %\n", -1);
            require(s.flush(), "cannot write the good save");
            good_values = s.values();
        }
        good = read_bytes(save);
    }
    void empty() {
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
};

// Reads what the store holds, writes one key, flushes and reopens: the reopened store holds the
// same values. Returns the values as opened.
Values use_and_reopen(Store& s, const fs::path& dir) {
    const Values opened = s.values();
    for (const auto& [key, value] : opened)
        require(s.contains(key) && s.read(key) == value, "a key reads differently");
    for (std::string_view key : {sp::progress::kCoins, sp::progress::kDefaultGun, ""})
        require(s.contains(key) || s.read(key) == 0, "an absent key does not read as 0");
    s.write(kWrittenKey, 7);
    require(s.read(kWrittenKey) == 7, "a write is not visible");
    require(s.flush() && !s.dirty(), "the flush failed");

    Values expected = opened;
    expected[std::string(kWrittenKey)] = 7;
    Store again(dir);
    require(again.damaged_copy().empty(), "a flushed save is refused");
    require(again.values() == expected, "a flushed save reads back differently");
    return opened;
}

struct Outcome {
    bool accepted;
    Values values;
};

Outcome as_save(Folder& f, std::string_view data) {
    f.empty();
    write_bytes(f.save, data);
    write_bytes(f.backup, f.good);
    Store s(f.dir);
    const bool accepted = s.damaged_copy().empty();
    if (accepted) {
        require(read_bytes(f.save) == data, "opening changed an accepted save");
        require(!s.dirty(), "an accepted save is dirty");
    } else {
        require(read_bytes(s.damaged_copy()) == data, "the damaged copy differs from the save");
        require(!fs::exists(f.save), "a refused save stayed in place");
        require(s.values() == f.good_values, "a refused save did not fall back to the backup");
        require(s.dirty(), "the save is not rewritten from the backup");
    }
    const fs::path damaged = s.damaged_copy();
    Outcome out{accepted, use_and_reopen(s, f.dir)};
    // The previous good file is kept as the backup.
    require(read_bytes(f.backup) == (accepted ? std::string(data) : f.good),
            "the flush did not keep the previous good file as the backup");
    if (!accepted) require(read_bytes(damaged) == data, "the damaged copy changed");
    return out;
}

Outcome as_backup(Folder& f, std::string_view data) {
    f.empty();
    write_bytes(f.backup, data);
    Store s(f.dir);
    const bool accepted = s.damaged_copy().empty();
    if (accepted) {
        require(s.dirty(), "the save is not rewritten from the backup");
    } else {
        require(read_bytes(s.damaged_copy()) == data, "the damaged copy differs from the backup");
        require(!fs::exists(f.backup), "a refused backup stayed in place");
        require(s.values().empty(), "a refused backup left values");
    }
    Outcome out{accepted, use_and_reopen(s, f.dir)};
    // There was no save to become the backup: a good backup stays, a refused one is gone.
    require(accepted ? read_bytes(f.backup) == data : !fs::exists(f.backup),
            "the flush changed the backup");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    sp::LogCapture quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Outcome save = as_save(folder, bytes);
    const Outcome backup = as_backup(folder, bytes);
    require(save.accepted == backup.accepted, "save and backup are judged differently");
    if (save.accepted) require(save.values == backup.values, "save and backup read differently");
    return 0;
}
