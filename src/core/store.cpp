#include "core/store.h"

// The save file, all printable ASCII:
//
//   strikepoint-save 1
//   <key> <value>          one line per entry, keys sorted, %XX escapes in keys
//   end <count> <crc32>    entry count and CRC-32 (8 hex digits) of the entry lines
//
// The trailer is always the last line, so a file cut short anywhere fails to parse or fails
// the checksum.

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#include "core/log.h"

namespace sp {

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int32_t, std::less<>>;

constexpr std::string_view kHeader = "strikepoint-save 1";
constexpr std::string_view kHeaderPrefix = "strikepoint-save ";
constexpr std::string_view kTrailerTag = "end";
// What the player is told while another copy of the game holds the save folder.
constexpr const char* kInUseText =
    "Progress is in use by another running copy of Strikepoint: this one plays without saving";
// A real save is a few kilobytes; refuse to pull anything huge into memory.
constexpr size_t kMaxFileSize = size_t{64} << 20;

constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr auto kCrcTable = make_crc_table();

uint32_t crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Space, newline and friends would break the line; '%' is the escape itself; bytes outside
// printable ASCII are escaped so the file stays plain text whatever the key holds.
bool needs_escape(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '%'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string escape_key(std::string_view key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(key.size());
    for (unsigned char c : key) {
        if (needs_escape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> unescape_key(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex_digit(text[i + 1]);
            const int lo = hex_digit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (needs_escape(static_cast<unsigned char>(c))) {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

std::string format_save(const Values& values) {
    std::string body;
    for (const auto& [key, value] : values) {
        body += escape_key(key);
        body += ' ';
        body += std::to_string(value);
        body += '\n';
    }
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(crc32(body)));
    std::string out;
    out.reserve(kHeader.size() + body.size() + 32);
    out += kHeader;
    out += '\n';
    out += body;
    out += kTrailerTag;
    out += ' ';
    out += std::to_string(values.size());
    out += ' ';
    out += crc;
    out += '\n';
    return out;
}

struct Loaded {
    // Unreadable: the file is there but the system would not let us read it (permission, an
    // I/O error, no file descriptors left). That says nothing about its content, so such a
    // file is never treated as damaged.
    enum class State { ok, missing, damaged, unreadable };
    State state = State::missing;
    std::string problem;  // what is wrong, when damaged or unreadable
    Values values;
    int64_t modified_ns = 0;
};

Loaded damaged(std::string problem) {
    Loaded l;
    l.state = Loaded::State::damaged;
    l.problem = std::move(problem);
    return l;
}

template <class Int>
bool parse_whole(std::string_view text, Int& out, int base = 10) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc{} && end == text.data() + text.size();
}

Loaded parse_save(std::string_view text) {
    if (text.empty()) return damaged("empty file");
    const size_t header_end = text.find('\n');
    const std::string_view header = text.substr(0, header_end);
    if (header != kHeader) {
        const std::string_view version =
            header.starts_with(kHeaderPrefix) ? header.substr(kHeaderPrefix.size()) : "";
        if (!version.empty() && version.size() <= 9 &&
            version.find_first_not_of("0123456789") == std::string_view::npos)
            return damaged(log::cat("unsupported format version ", version));
        return damaged("not a save file (bad header)");
    }
    if (text.back() != '\n') return damaged("truncated (last line incomplete)");

    // Everything after the header; ends with '\n'. The trailer is its last line.
    const std::string_view rest = text.substr(header_end + 1);
    if (rest.empty()) return damaged("truncated (no trailer)");
    const size_t last_nl =
        rest.size() >= 2 ? rest.rfind('\n', rest.size() - 2) : std::string_view::npos;
    const size_t trailer_begin = last_nl == std::string_view::npos ? 0 : last_nl + 1;
    const std::string_view body = rest.substr(0, trailer_begin);
    const std::string_view trailer = rest.substr(trailer_begin, rest.size() - 1 - trailer_begin);

    const size_t s1 = trailer.find(' ');
    const size_t s2 = s1 == std::string_view::npos ? s1 : trailer.find(' ', s1 + 1);
    if (s2 == std::string_view::npos || trailer.substr(0, s1) != kTrailerTag)
        return damaged("truncated or bad trailer");
    size_t count = 0;
    uint32_t stored_crc = 0;
    const std::string_view crc_text = trailer.substr(s2 + 1);
    if (!parse_whole(trailer.substr(s1 + 1, s2 - s1 - 1), count) || crc_text.size() != 8 ||
        !parse_whole(crc_text, stored_crc, 16))
        return damaged("truncated or bad trailer");
    if (crc32(body) != stored_crc) return damaged("checksum mismatch");

    Loaded l;
    size_t line_no = 1;  // the header
    size_t pos = 0;
    while (pos < body.size()) {
        ++line_no;
        const size_t nl = body.find('\n', pos);  // body always ends with '\n'
        const std::string_view line = body.substr(pos, nl - pos);
        pos = nl + 1;
        const auto where = [&](const char* what) { return log::cat("line ", line_no, ": ", what); };
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return damaged(where("no value"));
        std::optional<std::string> key = unescape_key(line.substr(0, space));
        if (!key) return damaged(where("bad key"));
        const std::string_view value_text = line.substr(space + 1);
        int64_t wide = 0;
        if (!parse_whole(value_text, wide)) {
            // Digits beyond int64 are just as far out of range as digits beyond int32.
            const size_t sign = !value_text.empty() && value_text[0] == '-' ? 1 : 0;
            const bool digits =
                value_text.size() > sign &&
                value_text.find_first_not_of("0123456789", sign) == std::string_view::npos;
            return damaged(where(digits ? "value out of range" : "bad value"));
        }
        if (wide < INT32_MIN || wide > INT32_MAX) return damaged(where("value out of range"));
        if (!l.values.emplace(std::move(*key), static_cast<int32_t>(wide)).second)
            return damaged(where("duplicate key"));
    }
    if (l.values.size() != count)
        return damaged(log::cat("entry count mismatch (trailer says ", count, ", found ",
                                l.values.size(), ")"));
    l.state = Loaded::State::ok;
    return l;
}

Loaded load_file(SaveFiles& files, const fs::path& path) {
    FileBytes bytes = files.read(path, kMaxFileSize);
    switch (bytes.state) {
        case FileBytes::State::missing:
            return {};
        case FileBytes::State::unreadable: {
            Loaded l;
            l.state = Loaded::State::unreadable;
            l.problem = std::move(bytes.problem);
            return l;
        }
        case FileBytes::State::not_regular:
            return damaged("not a regular file");
        case FileBytes::State::too_large:
            return damaged("too large to be a save");
        case FileBytes::State::read:
            break;
    }
    Loaded l = parse_save(bytes.content);
    l.modified_ns = bytes.modified_ns;
    return l;
}

SavePaths save_paths(const fs::path& folder) {
    return {folder / Store::kFileName, folder / Store::kBackupName, folder / Store::kTempName};
}

fs::path lock_file(const fs::path& folder) {
    return (folder.empty() ? fs::path(".") : folder) / Store::kLockName;
}

bool make_folder(const fs::path& folder, std::string& why) {
    if (folder.empty()) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec && !fs::is_directory(folder, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (!ec) return true;
    why = ec.message();
    return false;
}

struct Opened {
    Values values;
    fs::path damaged_copy;
    bool rewrite = false;    // the values did not come from progress.sav
    std::string unreadable;  // why the save could not be read; empty when it could
};

// Loads the save, or the backup when the save fails, or the temporary when it is complete and
// newer than either. A flush writes the temporary, renames the save to the backup and the
// temporary to the save, so a kill between the steps can leave a complete temporary newer than
// either. `own` is false for
// a copy of the game that does not hold the lock: it reads, but moves nothing aside.
Opened open_save(SaveFiles& files, const fs::path& folder, bool own) {
    Opened out;
    const fs::path save = folder / Store::kFileName;
    const fs::path temp = folder / Store::kTempName;
    const fs::path backup = folder / Store::kBackupName;

    Loaded primary = load_file(files, save);
    if (primary.state == Loaded::State::unreadable) {
        // Left exactly where it is: it may well hold good progress.
        out.unreadable = log::cat("cannot read ", save.string(), ": ", primary.problem);
        log::error(out.unreadable, "; playing without saving so that it is not overwritten");
        return out;
    }
    Loaded secondary = load_file(files, backup);
    Loaded pending = load_file(files, temp);  // a torn temporary is normal after a crash: no report

    if (primary.state == Loaded::State::damaged) {
        if (own) out.damaged_copy = files.move_aside(save);
        log::warn(
            "save file ", save.string(), " is damaged (", primary.problem, ")",
            out.damaged_copy.empty() ? std::string() : "; kept it as " + out.damaged_copy.string());
    }
    if (secondary.state == Loaded::State::damaged) {
        fs::path copy = own ? files.move_aside(backup) : fs::path();
        log::warn("backup file ", backup.string(), " is damaged (", secondary.problem, ")",
                  copy.empty() ? std::string() : "; kept it as " + copy.string());
        if (out.damaged_copy.empty()) out.damaged_copy = std::move(copy);
    }

    // The backup is by its making older than the save, so it only stands in for a save that
    // failed; a complete temporary newer than what it would have replaced wins.
    Loaded* best = primary.state == Loaded::State::ok ? &primary : nullptr;
    if (!best && secondary.state == Loaded::State::ok) best = &secondary;
    if (pending.state == Loaded::State::ok && (!best || pending.modified_ns > best->modified_ns))
        best = &pending;
    if (best == &primary) {
        out.values = std::move(primary.values);
        return out;
    }
    if (best) {
        const std::string from = (best == &pending ? "the complete temporary " : "the backup ") +
                                 (best == &pending ? temp : backup).string();
        if (primary.state == Loaded::State::damaged)
            log::warn("loaded ", from, " instead of ", save.string());
        else
            log::info("loaded ", from, ": ", save.string(), " is older or missing");
        out.values = std::move(best->values);
        out.rewrite = true;
        return out;
    }
    if (secondary.state == Loaded::State::unreadable) {
        out.unreadable = log::cat("cannot read ", backup.string(), ": ", secondary.problem);
        log::error(out.unreadable, "; playing without saving so that it is not overwritten");
        return out;
    }
    if (primary.state == Loaded::State::damaged || secondary.state == Loaded::State::damaged)
        log::error("no usable save in ", folder.string(), "; starting with empty progress");
    return out;
}

}  // namespace

Store::Store(std::filesystem::path folder, std::unique_ptr<SaveFiles> files)
    : files_(files ? std::move(files) : posix_save_files()) {
    try {
        folder_ = std::move(folder);
        std::string why;
        if (!make_folder(folder_, why)) {
            log::error("cannot create save folder ", folder_.string(), ": ", why,
                       "; progress will not be saved");
            set_problem(Problem::write_failed,
                        log::cat("Progress cannot be saved: no save folder (", why, ")"));
            return;
        }
        const FolderLock lock = files_->lock(lock_file(folder_));
        const bool in_use = lock.state == FolderLock::State::in_use;
        if (in_use) {
            log::error("the progress in ", folder_.string(),
                       " is in use by another running copy of the game; this one plays "
                       "without saving");
            set_problem(Problem::in_use, kInUseText);
        } else if (lock.state == FolderLock::State::unavailable) {
            log::warn("cannot lock the save folder ", folder_.string(), ": ", lock.problem);
        }
        Opened opened = open_save(*files_, folder_, !in_use);
        values_ = std::move(opened.values);
        damaged_copy_ = std::move(opened.damaged_copy);
        if (!opened.unreadable.empty() && problem_ == Problem::none)
            set_problem(Problem::unreadable,
                        log::cat("Saved progress cannot be read (", opened.unreadable,
                                 "): playing without saving"));
        // Rewrite progress.sav from the copy used at the next flush, so the pair is whole
        // again.
        dirty_ = opened.rewrite && writable();
    } catch (const std::exception& e) {
        log::error("opening the save in ", folder_.string(), " failed: ", e.what());
    } catch (...) {
        log::error("opening the save in ", folder_.string(), " failed");
    }
}

Store::~Store() {
    if (dirty_ && writable()) flush();
}

int32_t Store::read(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

void Store::write(std::string_view key, int32_t value) {
    try {
        const auto it = values_.find(key);
        if (it != values_.end())
            it->second = value;
        else
            values_.emplace(std::string(key), value);
        dirty_ = true;
        ++generation_;
    } catch (...) {
        log::error("cannot store a value: out of memory");
    }
}

void Store::erase(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
    ++generation_;
}

bool Store::contains(std::string_view key) const { return values_.find(key) != values_.end(); }

void Store::set_problem(Problem problem, std::string text) {
    if (problem == problem_ && text == problem_text_) return;
    problem_ = problem;
    problem_text_ = std::move(text);
    ++problem_changes_;
}

bool Store::flush() {
    if (!dirty_) return true;
    // Another copy's progress, or a save that could not be read, is never written over.
    if (!writable()) return false;
    try {
        std::string why;
        if (!make_folder(folder_, why)) {
            log::error("saving progress failed: cannot create save folder ", folder_.string(), ": ",
                       why);
            set_problem(Problem::write_failed,
                        log::cat("Progress could not be saved (no save folder: ", why, ")"));
            return false;
        }
        if (!relock()) return false;
        if (!files_->replace(save_paths(folder_), format_save(values_))) {
            set_problem(Problem::write_failed,
                        "Progress could not be saved: see the log; retrying at the next save");
            return false;
        }
    } catch (const std::exception& e) {
        log::error("saving progress to ", folder_.string(), " failed: ", e.what());
        set_problem(Problem::write_failed, log::cat("Progress could not be saved: ", e.what()));
        return false;
    } catch (...) {
        log::error("saving progress to ", folder_.string(), " failed");
        set_problem(Problem::write_failed, "Progress could not be saved");
        return false;
    }
    dirty_ = false;
    if (problem_ == Problem::write_failed) {
        log::info("progress saved again in ", folder_.string());
        set_problem(Problem::none, {});
    }
    return true;
}

// The folder may have been removed and made again since the lock was taken: the lock then
// sits on a file that no longer exists, so it is taken again on the new folder's lock file.
bool Store::relock() {
    const fs::path path = lock_file(folder_);
    if (files_->lock_still_held(path)) return true;
    if (files_->lock(path).state == FolderLock::State::in_use) {
        log::error("the progress in ", folder_.string(),
                   " was taken by another running copy of the game; this one stops saving");
        set_problem(Problem::in_use, kInUseText);
        return false;
    }
    return true;
}

std::filesystem::path Store::default_folder(const std::filesystem::path& override_dir) {
    try {
        if (!override_dir.empty()) return override_dir;
        const auto env = [](const char* name) -> std::string_view {
            const char* v = std::getenv(name);
            return v ? std::string_view(v) : std::string_view();
        };
        if (const auto dir = env("STRIKEPOINT_SAVE_DIR"); !dir.empty()) return fs::path(dir);
        if (const auto xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
            return fs::path(xdg) / "strikepoint";
        if (const auto home = env("HOME"); !home.empty())
            return fs::path(home) / ".local" / "share" / "strikepoint";
        return fs::path(".") / "strikepoint-save";
    } catch (...) {
        return {};
    }
}

}  // namespace sp
