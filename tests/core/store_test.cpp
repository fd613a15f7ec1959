#include "core/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/store_watch.h"
#include "runtime_fixture.h"

namespace fs = std::filesystem;
using Values = std::map<std::string, int32_t, std::less<>>;

namespace {

// Name of the temporary file flush() writes first; tests block it to make a flush fail.
constexpr const char* kTempName = "progress.sav.tmp";

// The fixture's temporary folders: their names stay apart across test processes even where
// every process has the same id (as under node).
using sp::test::TempDir;

// Reads in binary mode so that line ends and nul bytes come back unchanged. A file that cannot be
// opened gives an empty string rather than an error.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Computes the usual reflected CRC-32 bit by bit, independently of the store's own code: start
// with all ones, invert at the end. The text "123456789" gives cbf43926 and an empty body gives
// 00000000.
uint32_t crc32(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    // The unsigned type matters: a plain char above 0x7F could sign-extend and disturb the upper
    // bits of c.
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A save with a correct checksum around `body`, so only the content itself is wrong.
std::string save_with(const std::string& body, size_t count) {
    // Eight hex digits plus the terminating nul; the %08x below keeps leading zeros so the width
    // is fixed.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(crc32(body)));
    // The checksum covers the entries alone, neither header nor trailer. The count is taken from
    // the caller unchecked, so save_with("a 1\n", 2) makes a file whose one fault is its count.
    return "strikepoint-save 1\n" + body + "end " + std::to_string(count) + " " + crc + "\n";
}

// Changes the first match and returns the text unchanged when there is none, so a damage case
// needs a pattern that really occurs in the good save.
std::string replace_once(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The two sets differ in "a" (1 against 10) and in "c", which the backup lacks, so comparing
// values() tells which file was loaded.
const Values kBackupValues = {{"a", 1}, {"b", 2}};
const Values kSaveValues = {{"a", 10}, {"b", 2}, {"c", 3}};

// Two flushes: progress.sav holds kSaveValues, progress.sav.bak holds kBackupValues.
void make_save_and_backup(const fs::path& dir) {
    // Closed on return with nothing left to write, so callers get exactly these two generations
    // and a folder that nobody holds.
    sp::Store s(dir);
    s.write("a", 1);
    s.write("b", 2);
    ASSERT_TRUE(s.flush());
    s.write("a", 10);
    s.write("c", 3);
    ASSERT_TRUE(s.flush());
}

// Appends to the file name without a separator, unlike the / operator: progress.sav becomes
// progress.sav.damaged-1. The path is taken by value, so the caller's stays as it was.
fs::path with_suffix(fs::path p, const std::string& suffix) {
    p += suffix;
    return p;
}

}  // namespace

// --- Reading and writing ---------------------------------------------------------------------

TEST(Store, FreshStoreIsEmptyAndCreatesItsFolder) {
    TempDir tmp;
    // Two levels that do not exist yet, so the store has to create the parents as well.
    const fs::path folder = tmp.path() / "nested" / "saves";
    sp::LogCapture log;
    sp::Store s(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(s.folder(), folder);
    EXPECT_EQ(s.file(), folder / "progress.sav");
    EXPECT_EQ(s.backup_file(), folder / "progress.sav.bak");
    EXPECT_EQ(s.read("anything"), 0);
    EXPECT_FALSE(s.contains("anything"));
    EXPECT_TRUE(s.values().empty());
    EXPECT_FALSE(s.dirty());
    EXPECT_TRUE(s.damaged_copy().empty());
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
}

TEST(Store, WriteIsVisibleAtOnceAndOverwrites) {
    TempDir tmp;
    sp::Store s(tmp.path());
    // Includes both ends of the int32_t range, and a first value of 0, which must still mark the
    // store as changed.
    const std::vector<int32_t> values = {0, 1, -1, 42, INT32_MAX, INT32_MIN};
    for (int32_t v : values) {
        s.write("score", v);
        EXPECT_EQ(s.read("score"), v);
        EXPECT_TRUE(s.contains("score"));
        EXPECT_TRUE(s.dirty());
    }
    // Six writes under one key leave a single entry.
    EXPECT_EQ(s.values().size(), 1u);
    // A stored zero is present, unlike an absent key that also reads as 0.
    s.write("zero", 0);
    EXPECT_TRUE(s.contains("zero"));
    // A prefix of a stored key is not a match.
    EXPECT_FALSE(s.contains("zer"));
}

TEST(StoreWatch, SeesTheFirstLookAndEachChangeOnce) {
    TempDir tmp;
    sp::Store s(tmp.path());
    sp::StoreWatch watch;
    EXPECT_TRUE(watch.changed(s)) << "the first look reads the settings";
    EXPECT_FALSE(watch.changed(s));
    s.write("ui_scale_percent", 120);
    EXPECT_TRUE(watch.changed(s));
    EXPECT_FALSE(watch.changed(s));
    s.erase("missing");  // forgets nothing: no change
    EXPECT_FALSE(watch.changed(s));
    s.erase("ui_scale_percent");
    s.write("a", 1);
    EXPECT_TRUE(watch.changed(s)) << "two changes between looks are seen once";
    EXPECT_FALSE(watch.changed(s));
}

TEST(Store, EraseForgetsAKeyAndEveryChangeRaisesTheGeneration) {
    TempDir tmp;
    {
        sp::Store s(tmp.path());
        s.write("keep", 1);
        s.write("music_volume_percent", 40);
        EXPECT_TRUE(s.flush());
        const uint32_t before = s.generation();
        s.erase("missing");  // nothing to forget: nothing changes
        EXPECT_EQ(s.generation(), before);
        EXPECT_FALSE(s.dirty());
        s.erase("music_volume_percent");
        EXPECT_GT(s.generation(), before);
        EXPECT_FALSE(s.contains("music_volume_percent"));
        EXPECT_TRUE(s.dirty());
        const uint32_t after_erase = s.generation();
        s.write("keep", 1);  // the same value is still a write
        EXPECT_GT(s.generation(), after_erase);
    }
    // The erase is kept like a write.
    sp::Store again(tmp.path());
    EXPECT_EQ(again.values(), (Values{{"keep", 1}}));
}

TEST(Store, ReopenedStoreSeesFlushedValues) {
    TempDir tmp;
    const Values written = {
        {"level.1.best", 1200}, {"max", INT32_MAX}, {"min", INT32_MIN}, {"zero", 0}, {"neg", -77}};
    {
        // The inner scope closes this store, so the next one reads from disk and finds the folder
        // free.
        sp::Store s(tmp.path());
        for (const auto& [k, v] : written) s.write(k, v);
        EXPECT_TRUE(s.flush());
        EXPECT_FALSE(s.dirty());
    }
    sp::LogCapture log;
    sp::Store again(tmp.path());
    EXPECT_EQ(again.values(), written);
    // Loading does not count as a change, so merely opening and closing a store gives it nothing
    // to write.
    EXPECT_FALSE(again.dirty());
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
}

TEST(Store, DestructorKeepsUnflushedWrites) {
    TempDir tmp;
    {
        sp::Store s(tmp.path());
        s.write("a", 5);
        ASSERT_TRUE(s.flush());
        // From here on the changes exist in memory alone; the file still says a = 5 until the
        // destructor saves them.
        s.write("a", 6);
        s.write("b", 7);
    }
    sp::Store again(tmp.path());
    EXPECT_EQ(again.values(), (Values{{"a", 6}, {"b", 7}}));
}

TEST(Store, FlushKeepsThePreviousSaveAsBackup) {
    TempDir tmp;
    sp::Store s(tmp.path());
    s.write("a", 1);
    ASSERT_TRUE(s.flush());
    // The first flush finds no earlier save, so there is nothing to keep as a backup.
    EXPECT_FALSE(fs::exists(s.backup_file()));
    const std::string first = read_bytes(s.file());
    s.write("a", 2);
    ASSERT_TRUE(s.flush());
    // Compared byte for byte: the backup is the former save itself, not a fresh rendering of the
    // old values.
    EXPECT_EQ(read_bytes(s.backup_file()), first);
    EXPECT_NE(read_bytes(s.file()), first);
}

TEST(Store, CleanFlushChangesNothing) {
    TempDir tmp;
    sp::Store s(tmp.path());
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(s.file()));  // nothing written, nothing to save

    s.write("a", 1);
    ASSERT_TRUE(s.flush());
    const std::string saved = read_bytes(s.file());
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(read_bytes(s.file()), saved);
    EXPECT_FALSE(fs::exists(s.backup_file()));  // the second flush did not rotate
}

// --- File format -----------------------------------------------------------------------------

TEST(StoreFormat, FileIsPlainTextWithHeaderEntriesAndTrailer) {
    TempDir tmp;
    {
        sp::Store s(tmp.path());
        s.write("best_score", 1200);
        s.write("deaths", -3);
        // Space, newline and percent sign come out as %20, %0A and %25. The first two would
        // otherwise end the key or the line, and the third would read as an escape.
        s.write("odd key\n%", 1);
        ASSERT_TRUE(s.flush());
    }
    const std::string text = read_bytes(tmp.path() / "progress.sav");
    // Unsigned, so bytes from 0x80 up fail the range test as large numbers instead of turning
    // negative.
    for (unsigned char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One header, three entries and the trailer. getline drops the final newline, so it adds no
    // empty sixth line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "strikepoint-save 1");
    EXPECT_EQ(lines[1], "best_score 1200");
    EXPECT_EQ(lines[2], "deaths -3");
    EXPECT_EQ(lines[3], "odd%20key%0A%25 1");
    // Searching backwards from position 0 can match just at the start, so this is a prefix test
    // that leaves out the checksum digits.
    EXPECT_EQ(lines[4].rfind("end 3 ", 0), 0u) << lines[4];
    // Repeats the check on the whole text with a checksum worked out here. Entries are expected in
    // key order.
    EXPECT_EQ(text, save_with("best_score 1200\ndeaths -3\nodd%20key%0A%25 1\n", 3));
}

TEST(StoreFormat, HandWrittenSaveLoads) {
    TempDir tmp;
    // Lower-case escapes are accepted too; "end" is an ordinary key inside the entries.
    write_bytes(tmp.path() / "progress.sav",
                save_with("end 4\nkills 2147483647\nmy%2akey -2147483648\n", 3));
    sp::LogCapture log;
    sp::Store s(tmp.path());
    // %2a decodes to an asterisk, and the two values are the largest and smallest that int32_t can
    // hold.
    EXPECT_EQ(s.values(), (Values{{"end", 4}, {"kills", INT32_MAX}, {"my*key", INT32_MIN}}));
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
}

TEST(StoreFormat, AwkwardKeysRoundTrip) {
    TempDir tmp;
    // Keys are arbitrary bytes, so the list covers the format's own separators, escapes and
    // trailer text as well as control bytes and invalid UTF-8. Those holding a nul are built with
    // an explicit length, since a plain literal would stop at it.
    const std::vector<std::string> keys = {
        "",
        "with space",
        "two  spaces ",
        "new\nline",
        "cr\rlf\r\n",
        "tab\there",
        "100%",
        "%41",  // must not be decoded as "A"
        "%%",
        "end",
        "end 3 00000000",
        "\xC3\xBCn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xF0\x9F\x8E\xAF",  // UTF-8
        "\xFF\xFE\x80",                                                // not UTF-8
        std::string("nul\0inside", 10),
        std::string(1, '\0'),
        "\x7F\x01\x1B",
        std::string(10000, 'k'),
    };
    Values expected;
    {
        sp::Store s(tmp.path());
        int32_t v = 1;
        for (const auto& k : keys) {
            s.write(k, v);
            expected[k] = v;
            // Gives the keys differing values of both signs: 1, -2, 7, -20 and so on. For these 17
            // keys the last result is -96855122; with 20 keys the multiplication would overflow
            // int32_t.
            v = v * -3 + 1;
        }
        // Equal sizes show that no two awkward keys were taken for the same one in memory, before
        // the file is involved.
        ASSERT_EQ(s.values().size(), keys.size());
        ASSERT_TRUE(s.flush());
    }
    sp::LogCapture log;
    sp::Store again(tmp.path());
    EXPECT_EQ(again.values(), expected);
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
}

// --- Damaged saves ---------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // Receives the bytes of the intact save and returns what to put in its place; cases that build
    // a file from nothing ignore the argument.
    std::function<std::string(const std::string& good)> damage;
    const char* problem;  // expected in the warning
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of DamageCase.
// Failures then show the case name instead of raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Makes the same 2048 bytes on each run. Because 37 is odd, b * 37 passes through all 256 byte
// values in a round, and the round number shifts where it starts.
std::string garbage() {
    std::string g;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b) g += static_cast<char>((b * 37 + round) & 0xFF);
    return g;
}

// The intact save is the header, "a 10", "b 2", "c 3" and "end 3" with the checksum. Cases that
// alter an entry keep the old checksum and must fail on it; those built with save_with() have a
// matching checksum, so the entry or count check has to catch them. TruncatedMidLine cuts two
// bytes past the newline before "b ", which leaves the text ending in "b".
const std::vector<DamageCase> kDamageCases = {
    {"Empty", [](const std::string&) { return std::string(); }, "empty"},
    {"TruncatedMidLine", [](const std::string& g) { return g.substr(0, g.find("\nb ") + 2); },
     "truncated"},
    {"TruncatedInTrailer", [](const std::string& g) { return g.substr(0, g.size() - 4); },
     "truncated"},
    {"TrailerNewlineLost", [](const std::string& g) { return g.substr(0, g.size() - 1); },
     "truncated"},
    {"TrailerMissing", [](const std::string& g) { return g.substr(0, g.find("end ")); }, "trailer"},
    {"HeaderOnly", [](const std::string&) { return std::string("strikepoint-save 1\n"); },
     "truncated"},
    {"DataAfterTrailer", [](const std::string& g) { return g + "x 1\n"; }, "trailer"},
    {"FlippedDigit", [](const std::string& g) { return replace_once(g, "a 10\n", "a 19\n"); },
     "checksum"},
    {"FlippedKey", [](const std::string& g) { return replace_once(g, "\nc 3", "\nd 3"); },
     "checksum"},
    {"FlippedChecksum",
     [](const std::string& g) {
         std::string d = g;
         // The last byte is the newline, so size() - 2 is the final checksum digit.
         char& c = d[d.size() - 2];
         // A zero becomes one and any other digit becomes zero, so the digit is sure to change
         // whatever the checksum was.
         c = c == '0' ? '1' : '0';
         return d;
     },
     "checksum"},
    {"NulInsideLine", [](const std::string& g) { return replace_once(g, "b 2", "b\0002"); },
     "checksum"},
    {"BinaryGarbage", [](const std::string&) { return garbage(); }, "header"},
    {"HugeLine", [](const std::string&) { return std::string(3 << 20, 'x'); }, "header"},
    {"OtherFile", [](const std::string&) { return std::string("hello world\n"); }, "header"},
    {"NewerVersion",
     [](const std::string& g) {
         // The checksum does not cover the header, so it still matches and the version number
         // alone must cause the rejection.
         return replace_once(g, "strikepoint-save 1", "strikepoint-save 2");
     },
     "version 2"},
    {"WindowsLineEnds",
     [](const std::string& g) {
         std::string d;
         // The header line now ends in a carriage return and no longer matches, so the file is
         // refused there, before its entries matter.
         for (char c : g) d += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return d;
     },
     "header"},
    {"ValueAboveInt32", [](const std::string&) { return save_with("a 2147483648\n", 1); },
     "out of range"},
    {"ValueBelowInt32", [](const std::string&) { return save_with("a -2147483649\n", 1); },
     "out of range"},
    {"ValueWithManyDigits",
     [](const std::string&) { return save_with("a 123456789012345678901234567890\n", 1); },
     "out of range"},
    {"ValueNotANumber", [](const std::string&) { return save_with("a 12x\n", 1); }, "bad value"},
    {"ValueWithPlus", [](const std::string&) { return save_with("a +5\n", 1); }, "bad value"},
    {"ValueMissing", [](const std::string&) { return save_with("a\n", 1); }, "no value"},
    {"ExtraField", [](const std::string&) { return save_with("a 1 2\n", 1); }, "bad value"},
    {"DuplicateKey", [](const std::string&) { return save_with("a 1\nb 2\na 3\n", 3); },
     "duplicate"},
    {"CountTooHigh", [](const std::string&) { return save_with("a 1\n", 2); }, "count"},
    {"CountTooLow", [](const std::string&) { return save_with("a 1\nb 2\n", 1); }, "count"},
    {"BadEscape", [](const std::string&) { return save_with("%G1 1\n", 1); }, "bad key"},
    {"CutEscape", [](const std::string&) { return save_with("ab%4 1\n", 1); }, "bad key"},
    {"RawTabInKey", [](const std::string&) { return save_with("a\tb 1\n", 1); }, "bad key"},
};

// The instantiation below names this suite Cases/StoreDamage, so the plain TEST(StoreDamage, ...)
// tests form a suite of their own and do not use this class.
class StoreDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(StoreDamage, LoadsBackupAndKeepsTheDamagedCopy) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path save = tmp.path() / "progress.sav";
    // Starts from the bytes the store really wrote, so the cases follow the actual format.
    const std::string damaged = GetParam().damage(read_bytes(save));
    write_bytes(save, damaged);

    fs::path copy;
    {
        sp::LogCapture log;
        sp::Store s(tmp.path());
        EXPECT_EQ(s.values(), kBackupValues);
        // The warning must name both the file and the reason; a case that is rejected for the
        // wrong reason fails on the next line.
        EXPECT_TRUE(log.contains(save.string(), sp::LogLevel::warn)) << log.joined();
        EXPECT_TRUE(log.contains(GetParam().problem, sp::LogLevel::warn)) << log.joined();

        copy = s.damaged_copy();
        EXPECT_EQ(copy, with_suffix(save, ".damaged-1"));
        EXPECT_EQ(read_bytes(copy), damaged);
        // The damaged file was moved, not copied, which frees the name for the next save.
        EXPECT_FALSE(fs::exists(save));

        // A flush after recovery has to write a new save while leaving the set-aside copy as it
        // is.
        s.write("after", 7);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(read_bytes(copy), damaged);
    }
    sp::LogCapture log;
    sp::Store again(tmp.path());
    Values expected = kBackupValues;
    expected["after"] = 7;
    EXPECT_EQ(again.values(), expected);
    // Reports what this load set aside, not copies that already lay in the folder.
    EXPECT_TRUE(again.damaged_copy().empty());
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
    EXPECT_EQ(read_bytes(copy), damaged);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StoreDamage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreDamage, BothFilesDamagedStartsEmptyAndKeepsBoth) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path save = tmp.path() / "progress.sav";
    const fs::path backup = tmp.path() / "progress.sav.bak";
    // Its checksum is correct but the value exceeds int32_t, so the two files fail for different
    // reasons: one on content, the other on its header.
    const std::string bad_save = save_with("a 99999999999\n", 1);
    const std::string bad_backup = garbage();
    write_bytes(save, bad_save);
    write_bytes(backup, bad_backup);

    sp::LogCapture log;
    sp::Store s(tmp.path());
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(log.contains(save.string(), sp::LogLevel::warn)) << log.joined();
    EXPECT_TRUE(log.contains(backup.string(), sp::LogLevel::warn)) << log.joined();
    // Falling back to the backup is a warning, but ending up with no progress at all is an error.
    EXPECT_TRUE(log.contains("empty", sp::LogLevel::error)) << log.joined();

    // Two files were set aside, and of these the accessor names the copy of the save, not that of
    // the backup.
    EXPECT_EQ(s.damaged_copy(), with_suffix(save, ".damaged-1"));
    EXPECT_EQ(read_bytes(with_suffix(save, ".damaged-1")), bad_save);
    EXPECT_EQ(read_bytes(with_suffix(backup, ".damaged-1")), bad_backup);
    EXPECT_FALSE(fs::exists(save));
    EXPECT_FALSE(fs::exists(backup));

    s.write("fresh", 1);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(read_bytes(with_suffix(save, ".damaged-1")), bad_save);
    EXPECT_EQ(read_bytes(with_suffix(backup, ".damaged-1")), bad_backup);
}

TEST(StoreDamage, DamagedBackupWithoutSaveStartsEmpty) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path backup = tmp.path() / "progress.sav.bak";
    fs::remove(tmp.path() / "progress.sav");
    // A header and an entry without a trailer, so the file counts as cut short.
    write_bytes(backup, "strikepoint-save 1\na 1\n");

    sp::LogCapture log;
    sp::Store s(tmp.path());
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(log.contains(backup.string(), sp::LogLevel::warn)) << log.joined();
    // With no save in the folder, the accessor names the copy of the backup instead.
    EXPECT_EQ(s.damaged_copy(), with_suffix(backup, ".damaged-1"));
    EXPECT_EQ(read_bytes(s.damaged_copy()), "strikepoint-save 1\na 1\n");
}

TEST(StoreDamage, LaterDamageNeverReplacesAnEarlierCopy) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path save = tmp.path() / "progress.sav";
    // A stray copy from some earlier run already holds the first name.
    write_bytes(with_suffix(save, ".damaged-1"), "earliest");

    const std::vector<std::string> damages = {"first damage", "second damage"};
    for (size_t i = 0; i < damages.size(); ++i) {
        write_bytes(save, damages[i]);
        sp::LogCapture log;
        sp::Store s(tmp.path());
        // Number 1 is taken by the stray copy, so round 0 must use .damaged-2 and round 1
        // .damaged-3.
        EXPECT_EQ(s.damaged_copy(), with_suffix(save, ".damaged-" + std::to_string(i + 2)));
        EXPECT_EQ(read_bytes(s.damaged_copy()), damages[i]);
        EXPECT_TRUE(s.flush());
    }
    EXPECT_EQ(read_bytes(with_suffix(save, ".damaged-1")), "earliest");
    EXPECT_EQ(read_bytes(with_suffix(save, ".damaged-2")), "first damage");
    EXPECT_EQ(read_bytes(with_suffix(save, ".damaged-3")), "second damage");
}

TEST(StoreDamage, SaveThatIsAFolderIsMovedAside) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path save = tmp.path() / "progress.sav";
    fs::remove(save);
    fs::create_directory(save);
    // With something inside, the folder cannot be removed by a plain remove; it has to be renamed
    // whole, and the content shows that it was.
    write_bytes(save / "inside", "x");

    sp::LogCapture log;
    {
        sp::Store s(tmp.path());
        EXPECT_EQ(s.values(), kBackupValues);
        EXPECT_TRUE(log.contains(save.string(), sp::LogLevel::warn)) << log.joined();
        EXPECT_EQ(s.damaged_copy(), with_suffix(save, ".damaged-1"));
        EXPECT_EQ(read_bytes(s.damaged_copy() / "inside"), "x");
        s.write("after", 1);
        EXPECT_TRUE(s.flush());
    }
    sp::Store again(tmp.path());
    EXPECT_EQ(again.read("after"), 1);
    // Recovery started from the backup, where a is 1; the lost save had 10.
    EXPECT_EQ(again.read("a"), 1);
}

TEST(StoreDamage, SaveThatIsAFifoDoesNotHang) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path save = tmp.path() / "progress.sav";
    fs::remove(save);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // store must recognise the file type without blocking.
    ASSERT_EQ(::mkfifo(save.c_str(), 0644), 0);

    sp::LogCapture log;
    sp::Store s(tmp.path());
    EXPECT_EQ(s.values(), kBackupValues);
    EXPECT_TRUE(log.contains("not a regular file", sp::LogLevel::warn)) << log.joined();
    // The FIFO itself was moved aside under the new name; nothing tried to copy its content.
    EXPECT_TRUE(fs::is_fifo(s.damaged_copy()));
}

TEST(Store, OnlyBackupPresentLoadsIt) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    // A crash between the two renames of a flush leaves the backup and a stray temporary.
    fs::remove(tmp.path() / "progress.sav");
    // Has no trailer, so it must not be chosen although it may be the newest file; a = 5 would
    // show up in the values.
    write_bytes(tmp.path() / kTempName, "strikepoint-save 1\na 5");

    {
        sp::LogCapture log;
        sp::Store s(tmp.path());
        EXPECT_EQ(s.values(), kBackupValues);
        EXPECT_TRUE(s.damaged_copy().empty());
        EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
    }
    // Closing rebuilt the save from the backup.
    EXPECT_TRUE(fs::exists(tmp.path() / "progress.sav"));
    sp::Store again(tmp.path());
    EXPECT_EQ(again.values(), kBackupValues);
    EXPECT_FALSE(again.dirty());
}

// --- Failing flushes -------------------------------------------------------------------------

TEST(StoreFailure, FolderThatIsAFileRunsInMemory) {
    TempDir tmp;
    const fs::path not_a_folder = tmp.path() / "plain-file";
    write_bytes(not_a_folder, "I am a file");

    sp::LogCapture log;
    {
        sp::Store s(not_a_folder);
        EXPECT_TRUE(log.contains(not_a_folder.string(), sp::LogLevel::error)) << log.joined();
        // Drops the constructor's message, so the checks below can be met only by what flush()
        // logs.
        log.clear();

        s.write("a", 3);
        EXPECT_EQ(s.read("a"), 3);
        EXPECT_FALSE(s.flush());
        // A failed flush keeps the values in memory and marked as unsaved, so a later attempt can
        // still write them.
        EXPECT_TRUE(s.dirty());
        EXPECT_TRUE(log.contains(not_a_folder.string(), sp::LogLevel::error)) << log.joined();
        // This is the system's own text for ENOTDIR, so the reason reaches the log along with the
        // path.
        EXPECT_TRUE(log.contains("Not a directory", sp::LogLevel::error)) << log.joined();
        // Cleared again just before the scope ends, which leaves the destructor's message as the
        // one thing to find afterwards.
        log.clear();
    }
    // The destructor tried again, failed the same way and said so.
    EXPECT_TRUE(log.contains(not_a_folder.string(), sp::LogLevel::error)) << log.joined();
    EXPECT_EQ(read_bytes(not_a_folder), "I am a file");
}

// Names a path that a flush has to use: the temporary it writes first, or the backup that the old
// save is moved to.
struct Obstacle {
    const char* name;
    const char* path;  // made into a non-empty folder, so nothing can be written in its place
};

void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.name; }

class StoreBlockedFlush : public ::testing::TestWithParam<Obstacle> {};

TEST_P(StoreBlockedFlush, FailedFlushKeepsTheSaveAndStaysDirty) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path save = tmp.path() / "progress.sav";
    const fs::path backup = tmp.path() / "progress.sav.bak";
    const fs::path obstacle = tmp.path() / GetParam().path;
    const std::string saved = read_bytes(save);
    const std::string backed_up = read_bytes(backup);

    sp::LogCapture log;
    sp::Store s(tmp.path());
    // The backup already exists as a file and must go before a folder can take its name; the
    // temporary does not exist at this point.
    if (fs::exists(obstacle)) fs::remove(obstacle);
    fs::create_directory(obstacle);
    write_bytes(obstacle / "inside", "x");

    s.write("new", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.read("new"), 1);
    EXPECT_TRUE(log.contains(obstacle.string(), sp::LogLevel::error)) << log.joined();
    // Whichever step is blocked, the current save must remain readable under its own name.
    EXPECT_EQ(read_bytes(save), saved);
    // When the backup path is the obstacle, the old backup has been replaced by a folder and there
    // is nothing to compare.
    if (obstacle != backup) {
        EXPECT_EQ(read_bytes(backup), backed_up);
    }

    // Once the way is free, the same store succeeds without a new write(), because it stayed
    // dirty.
    fs::remove_all(obstacle);
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(s.dirty());
    // Opened while s still holds the folder, which is enough here because a second store can still
    // read.
    sp::Store again(tmp.path());
    Values expected = kSaveValues;
    expected["new"] = 1;
    EXPECT_EQ(again.values(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreBlockedFlush,
                         ::testing::Values(Obstacle{"Temporary", kTempName},
                                           Obstacle{"Backup", "progress.sav.bak"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Crashes ---------------------------------------------------------------------------------

namespace {

// Runs `body` in a child process that then kills itself; returns its wait status.
int run_and_kill(const std::function<bool()>& body) {
    // Empties the stdio buffers first, or the child would inherit pending output and could print
    // it a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // _exit skips the exit handlers and buffers inherited from the test program. A failed body
        // ends with code 1, which killed_by_sigkill() turns down.
        if (!body()) ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool killed_by_sigkill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

}  // namespace

TEST(StoreCrash, FlushedValuesSurviveSigkill) {
    TempDir tmp;
    Values expected;
    // Runs from -100000 for key0 to 288031 for key49, so both signs are covered.
    for (int i = 0; i < 50; ++i) expected["key" + std::to_string(i)] = i * 7919 - 100000;

    // The child works on its own copy of memory, so the files in the folder are the one thing that
    // carries results back to the parent.
    const int status = run_and_kill([&] {
        sp::Store s(tmp.path());
        for (const auto& [k, v] : expected) s.write(k, v);
        return s.flush();
    });
    ASSERT_TRUE(killed_by_sigkill(status)) << "child status " << status;

    sp::LogCapture log;
    sp::Store again(tmp.path());
    EXPECT_EQ(again.values(), expected);
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
}

TEST(StoreCrash, WritesAfterTheLastFlushMayBeLostButFlushedOnesStay) {
    TempDir tmp;
    const int status = run_and_kill([&] {
        sp::Store s(tmp.path());
        for (int i = 0; i < 10; ++i) s.write("kept" + std::to_string(i), i + 1);
        if (!s.flush()) return false;
        // Overwrites a value already flushed as 1, so after the kill both 1 and 1000 are
        // acceptable, but nothing else is.
        s.write("kept0", 1000);
        for (int i = 0; i < 10; ++i) s.write("late" + std::to_string(i), -(i + 1));
        return true;
    });
    ASSERT_TRUE(killed_by_sigkill(status)) << "child status " << status;

    sp::LogCapture log;
    sp::Store again(tmp.path());
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
    // Starts at 1 because kept0 was overwritten after the flush and is checked separately below.
    for (int i = 1; i < 10; ++i) EXPECT_EQ(again.read("kept" + std::to_string(i)), i + 1);
    const int32_t first = again.read("kept0");
    EXPECT_TRUE(first == 1 || first == 1000) << first;
    for (int i = 0; i < 10; ++i) {
        const std::string key = "late" + std::to_string(i);
        // A late key may be missing, but if it is there it must hold the exact value written: -1
        // for late0, -10 for late9.
        if (again.contains(key)) {
            EXPECT_EQ(again.read(key), -(i + 1));
        }
    }
}

TEST(StoreCrash, KillDuringRepeatedFlushesLeavesAConsistentSave) {
    TempDir tmp;
    // Carries the number of each completed flush from the child to the parent.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        sp::LogCapture quiet;
        sp::Store s(tmp.path());
        for (int32_t i = 1; i < 1000000; ++i) {
            s.write("a", i);
            // Keeps b equal to -a at each flush, so a save mixing two generations would show as a
            // broken pair.
            s.write("b", -i);
            if (!s.flush()) ::_exit(1);
            // Sent after flush() has returned, so a number the parent receives stands for data
            // that is already saved.
            if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
        ::_exit(2);
    }
    ::close(fds[1]);
    // Let a few flushes complete, then kill the child wherever it happens to be.
    int32_t acknowledged = 0;
    // Stops at 25 or when the read falls short. The parent closed its own write end above, so a
    // child that ends early gives end of file here instead of a hang.
    while (acknowledged < 25 && ::read(fds[0], &acknowledged, sizeof acknowledged) ==
                                    static_cast<ssize_t>(sizeof acknowledged)) {
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    // Exit codes 1 and 2 mean that the child stopped by itself, in which case the kill tested
    // nothing.
    ASSERT_TRUE(killed_by_sigkill(status)) << "child status " << status;
    ASSERT_GE(acknowledged, 25);

    sp::LogCapture log;
    sp::Store again(tmp.path());
    EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
    // The child may have finished more flushes between the last number read and the kill, so the
    // saved value can be higher but not lower.
    EXPECT_GE(again.read("a"), acknowledged);
    EXPECT_EQ(again.read("b"), -again.read("a"));
}

// --- Sharing and access ----------------------------------------------------------------------

TEST(StoreSharing, ASecondStoreOnTheFolderReadsButNeverWrites) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const std::string saved = read_bytes(tmp.path() / "progress.sav");
    const std::string backed_up = read_bytes(tmp.path() / "progress.sav.bak");

    sp::Store first(tmp.path());
    EXPECT_EQ(first.problem(), sp::Store::Problem::none);
    {
        // Starts after first was opened, so the messages caught here come from the second store.
        sp::LogCapture log;
        sp::Store second(tmp.path());
        EXPECT_EQ(second.problem(), sp::Store::Problem::in_use);
        EXPECT_FALSE(second.writable());
        EXPECT_NE(second.problem_text().find("another running copy"), std::string::npos);
        EXPECT_TRUE(log.contains("another running copy", sp::LogLevel::error)) << log.joined();
        EXPECT_EQ(second.values(), kSaveValues) << "it plays with the progress it found";
        // Leaves the second store with an unsaved change, so that both flush() and its destructor
        // have something to refuse.
        second.write("a", 999);
        EXPECT_FALSE(second.flush());
        EXPECT_TRUE(second.dirty());
    }  // closing writes nothing either
    EXPECT_EQ(read_bytes(tmp.path() / "progress.sav"), saved);
    EXPECT_EQ(read_bytes(tmp.path() / "progress.sav.bak"), backed_up);

    // The refused store must not have disturbed the holder, which can still save.
    first.write("d", 4);
    EXPECT_TRUE(first.flush());
    Values expected = kSaveValues;
    expected["d"] = 4;
    sp::Store later(tmp.path());  // after `first`'s flush, still held by it
    EXPECT_EQ(later.values(), expected);
}

TEST(StoreSharing, TheLockHoldsAcrossProcessesAndEndsWithTheHolder) {
    TempDir tmp;
    // Two one-way signals: ready tells the parent that the child has saved and holds the lock,
    // done tells the child that it may end.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        sp::LogCapture quiet;
        sp::Store s(tmp.path());
        s.write("coins", 8500);
        const char ok = s.flush() ? 'y' : 'n';
        if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
        char go = 0;
        // Waits here with the store open, so the lock stays held until the parent has looked. The
        // _exit that follows runs no destructor; the lock ends with the process.
        if (::read(done[0], &go, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child has flushed, so the parent cannot open its store before the lock is
    // taken.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    {
        sp::LogCapture quiet;
        sp::Store other(tmp.path());
        EXPECT_EQ(other.problem(), sp::Store::Problem::in_use);
        EXPECT_EQ(other.read("coins"), 8500);
        // Dropped when other closes, as the last check shows: coins is still 8500.
        other.write("coins", 0);
    }
    const char go = 'x';
    ASSERT_EQ(::write(done[1], &go, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    sp::Store after(tmp.path());
    EXPECT_EQ(after.problem(), sp::Store::Problem::none) << "the holder is gone";
    EXPECT_EQ(after.read("coins"), 8500);
}

namespace {

// Runs `body` in a child process and returns its exit code (or 100 + the signal).
int in_child(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        sp::LogCapture quiet;
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Adding 100 keeps signals apart from the codes the bodies return: SIGALRM, number 14, comes
    // back as 114.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A store that cannot read its save must leave it alone and not save over it.
int check_unreadable(const fs::path& folder) {
    // Returns a different code for each broken expectation, because an assertion failing in a
    // child would not be counted by the parent's test run.
    sp::Store s(folder);
    if (s.problem() != sp::Store::Problem::unreadable) return 10;
    if (s.problem_text().find("cannot read") == std::string::npos) return 11;
    if (!s.damaged_copy().empty()) return 12;
    // Makes the store dirty, since a clean one has nothing to write and its flush would prove
    // nothing.
    s.write("coins", 0);
    if (s.flush()) return 13;
    return 0;
}

}  // namespace

// A save left owned by root with mode 0600 (one run under sudo): the user's copy of the game
// gets "permission denied" and must not treat the file as damaged.
TEST(StoreAccess, ASaveWithoutReadPermissionIsLeftUntouched) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const fs::path save = tmp.path() / "progress.sav";
    const std::string saved = read_bytes(save);
    ASSERT_EQ(::chmod(save.c_str(), 0), 0);
    // Opens the folder to everyone, so the other user could rename or replace files there. The
    // denial is limited to the save, and leaving it alone is the store's own decision.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
    // Run in a child because dropping root cannot be undone. The group goes first, as an ordinary
    // user may no longer change it.
    const int code = in_child([&] {
        // Root reads anything: drop to an ordinary user to meet the permission check.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 20;
        return check_unreadable(tmp.path());
    });
    EXPECT_EQ(code, 0);
    // Gives back read permission so that the parent can compare the bytes even when it is not
    // root.
    ASSERT_EQ(::chmod(save.c_str(), 0644), 0);
    EXPECT_EQ(read_bytes(save), saved);
    EXPECT_FALSE(fs::exists(with_suffix(save, ".damaged-1")));
    sp::Store again(tmp.path());
    // The save's values, not the backup's: nothing was replaced while the file could not be read.
    EXPECT_EQ(again.values(), kSaveValues);
}

// Out of file descriptors when the save is opened (EMFILE): an error of the moment, not damage.
TEST(StoreAccess, AReadErrorIsNotDamage) {
    TempDir tmp;
    make_save_and_backup(tmp.path());
    const std::string saved = read_bytes(tmp.path() / "progress.sav");
    const int code = in_child([&] {
        // Room for the lock file and nothing more.
        const int next = ::dup(0);
        // dup returns the lowest free descriptor, so next is the first gap and everything below it
        // is in use.
        if (next < 0) return 30;
        ::close(next);
        // Closes whatever lies above the gap, so that no inherited descriptor remains beyond the
        // limit set next.
        for (int fd = next + 1; fd < 1024; ++fd) ::close(fd);
        // The limit is one more than the highest number allowed. With 0 to 2 open, next is 3 and
        // the limit 4, which leaves room for descriptor 3 alone.
        const rlimit limit{static_cast<rlim_t>(next + 1), static_cast<rlim_t>(next + 1)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 31;
        return check_unreadable(tmp.path());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_bytes(tmp.path() / "progress.sav"), saved);
    EXPECT_FALSE(fs::exists(tmp.path() / "progress.sav.damaged-1"));
}

// --- Stray files and a vanished folder -------------------------------------------------------

TEST(StoreStray, AFifoUnderTheTemporaryNameDoesNotBlockTheSave) {
    TempDir tmp;
    // Opening a FIFO for writing waits for a reader, so a store that simply opened the temporary
    // name would hang.
    ASSERT_EQ(::mkfifo((tmp.path() / kTempName).c_str(), 0644), 0);
    const int code = in_child([&] {
        ::alarm(10);  // a blocked open ends the child instead of the test run
        sp::Store s(tmp.path());
        s.write("a", 1);
        return s.flush() ? 0 : 1;
    });
    // A hang would come back as 114, from the alarm, and a refused flush as 1.
    EXPECT_EQ(code, 0);
    sp::Store again(tmp.path());
    EXPECT_EQ(again.read("a"), 1);
    EXPECT_FALSE(fs::exists(tmp.path() / kTempName));
}

TEST(StoreStray, ALinkUnderTheTemporaryNameIsNotFollowed) {
    TempDir tmp;
    TempDir elsewhere;
    const fs::path victim = elsewhere.path() / "notes.txt";
    write_bytes(victim, "keep me");
    // Writing through this link would overwrite the other file, and renaming it into place would
    // make the save a link. The checks below cover both.
    fs::create_symlink(victim, tmp.path() / kTempName);

    sp::Store s(tmp.path());
    s.write("a", 1);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(read_bytes(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(tmp.path() / "progress.sav"));
    sp::Store again(elsewhere.path());
    EXPECT_TRUE(again.values().empty());
}

TEST(StoreStray, AFolderRemovedWhileRunningIsMadeAgainAtTheNextFlush) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "save";
    sp::Store s(folder);
    s.write("a", 1);
    ASSERT_TRUE(s.flush());
    // Takes away the lock file along with the saves while the store is still running.
    fs::remove_all(folder);

    s.write("b", 2);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(s.problem(), sp::Store::Problem::none);
    {
        sp::LogCapture quiet;
        sp::Store other(folder);
        EXPECT_EQ(other.problem(), sp::Store::Problem::in_use) << "the new folder is locked too";
        // The flush wrote the whole set of values, so a returns too, although it had not changed
        // since the folder was removed.
        EXPECT_EQ(other.values(), (Values{{"a", 1}, {"b", 2}}));
    }
}

// A kill between the steps of a flush can leave a complete temporary newer than both others.
TEST(StoreStray, TheNewestCompleteFileWins) {
    struct Case {
        const char* name;
        bool remove_save;  // killed between the two renames, or before the first one
    };
    for (const Case c : {Case{"between the renames", true}, Case{"before the renames", false}}) {
        // Adds the case name to any failure in this round, since both rounds run the same checks.
        SCOPED_TRACE(c.name);
        TempDir tmp;
        make_save_and_backup(tmp.path());
        // Imitates the first rename of a flush: the save has become the backup and its own name is
        // vacant.
        if (c.remove_save) fs::rename(tmp.path() / "progress.sav", tmp.path() / "progress.sav.bak");
        Values newest = kSaveValues;
        newest["won"] = 1;
        std::string body;
        // These keys contain nothing that needs escaping, so they can be written out as they are.
        for (const auto& [k, v] : newest) body += k + " " + std::to_string(v) + "\n";
        write_bytes(tmp.path() / kTempName, save_with(body, newest.size()));
        // Set explicitly because files written in quick succession can share a timestamp, and the
        // choice of the newest depends on it.
        const auto later =
            fs::last_write_time(tmp.path() / "progress.sav.bak") + std::chrono::seconds(1);
        fs::last_write_time(tmp.path() / kTempName, later);

        sp::LogCapture log;
        {
            sp::Store s(tmp.path());
            EXPECT_EQ(s.values(), newest);
            // The values came from the temporary, so the store treats them as unsaved and its
            // destructor writes progress.sav.
            EXPECT_TRUE(s.dirty()) << "progress.sav is written again from it";
        }
        EXPECT_FALSE(log.contains("", sp::LogLevel::warn)) << log.joined();
        sp::Store again(tmp.path());
        EXPECT_EQ(again.values(), newest);
        EXPECT_FALSE(again.dirty());
    }
}

TEST(StoreFailure, TheProblemIsToldWhenItStartsAndWhenItEnds) {
    TempDir tmp;
    sp::Store s(tmp.path());
    // Changes are counted from here, so the test does not depend on where the counter starts.
    const uint32_t before = s.problem_changes();
    const fs::path obstacle = tmp.path() / kTempName;
    fs::create_directory(obstacle);
    write_bytes(obstacle / "inside", "x");
    sp::LogCapture quiet;
    s.write("a", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.problem(), sp::Store::Problem::write_failed);
    EXPECT_FALSE(s.problem_text().empty());
    EXPECT_EQ(s.problem_changes(), before + 1);
    // Fails for the same reason as before, so the problem has not changed and the counter must
    // stand still.
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.problem_changes(), before + 1) << "a lasting failure is told once";

    fs::remove_all(obstacle);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(s.problem(), sp::Store::Problem::none);
    EXPECT_TRUE(s.problem_text().empty());
    EXPECT_EQ(s.problem_changes(), before + 2) << "and its end once";
}

// --- Save folder -----------------------------------------------------------------------------

namespace {

// The order matters: the fixture stores the old values by position in this list.
const char* const kEnvVars[] = {"STRIKEPOINT_SAVE_DIR", "XDG_DATA_HOME", "HOME"};

struct FolderCase {
    const char* name;
    const char* override_dir;
    // An empty optional means that the variable is unset, while an empty string means set to
    // nothing; the cases test the two separately.
    std::optional<std::string> save_dir, xdg, home;
    fs::path expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// Changes the real environment of the test process, so SetUp records the variables and TearDown
// puts them back, including the state of not being set.
class StoreDefaultFolder : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        for (const char* name : kEnvVars) {
            const char* v = std::getenv(name);
            // Copies the text, because a later setenv may invalidate what getenv returned.
            saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) set(kEnvVars[i], saved_[i]);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_P(StoreDefaultFolder, Precedence) {
    // All three variables are set or removed for each case, so nothing from the surrounding
    // environment can affect the result.
    const FolderCase& c = GetParam();
    set("STRIKEPOINT_SAVE_DIR", c.save_dir);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(sp::Store::default_folder(c.override_dir), c.expected);
}

// Together the cases fix the order: the override, STRIKEPOINT_SAVE_DIR, XDG_DATA_HOME, HOME, then
// a folder beside the working directory's files. Empty values are passed over. A relative path is
// kept for the first two but ignored for XDG_DATA_HOME, and only the XDG and HOME forms get a
// strikepoint folder added.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreDefaultFolder,
    ::testing::Values(
        FolderCase{"OverrideWins", "/o", "/s", "/x", "/h", "/o"},
        FolderCase{"RelativeOverrideKept", "saves", "/s", "/x", "/h", "saves"},
        FolderCase{"SaveDirVariable", "", "/s", "/x", "/h", "/s"},
        FolderCase{"RelativeSaveDirVariable", "", "rel/s", "/x", "/h", "rel/s"},
        FolderCase{"EmptySaveDirIgnored", "", "", "/x", "/h", "/x/strikepoint"},
        FolderCase{"XdgDataHome", "", std::nullopt, "/x", "/h", "/x/strikepoint"},
        FolderCase{"RelativeXdgIgnored", "", std::nullopt, "rel/x", "/h",
                   "/h/.local/share/strikepoint"},
        FolderCase{"EmptyXdgIgnored", "", std::nullopt, "", "/h", "/h/.local/share/strikepoint"},
        FolderCase{"Home", "", std::nullopt, std::nullopt, "/h", "/h/.local/share/strikepoint"},
        FolderCase{"NothingSet", "", std::nullopt, std::nullopt, std::nullopt,
                   "./strikepoint-save"},
        FolderCase{"EmptyHome", "", std::nullopt, std::nullopt, "", "./strikepoint-save"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Another platform's storage: the store reaches files only through its backend.
class MemorySaveFiles final : public sp::SaveFiles {
public:
    // Kept apart from the backend object because each Store owns its backend; a disk outside them
    // lets a later Store find what an earlier one left.
    struct Disk {
        std::map<fs::path, std::string> files;
        bool held_elsewhere = false;
        int replaces = 0;
    };
    explicit MemorySaveFiles(Disk& disk) : disk_(disk) {}

    sp::FileBytes read(const fs::path& file, size_t) override {
        sp::FileBytes out;
        if (auto it = disk_.files.find(file); it != disk_.files.end()) {
            out.state = sp::FileBytes::State::read;
            out.content = it->second;
        }
        return out;
    }
    fs::path move_aside(const fs::path& file) override {
        fs::path target = file;
        target += ".damaged-1";
        disk_.files[target] = disk_.files[file];
        disk_.files.erase(file);
        return target;
    }
    bool replace(const sp::SavePaths& paths, std::string_view content) override {
        ++disk_.replaces;
        if (auto it = disk_.files.find(paths.save); it != disk_.files.end())
            disk_.files[paths.backup] = it->second;
        disk_.files[paths.save] = std::string(content);
        return true;
    }
    sp::FolderLock lock(const fs::path&) override {
        sp::FolderLock out;
        out.state =
            disk_.held_elsewhere ? sp::FolderLock::State::in_use : sp::FolderLock::State::held;
        return out;
    }
    bool lock_still_held(const fs::path&) override { return !disk_.held_elsewhere; }

private:
    // A reference, so the Disk must outlive each Store that uses it; the tests declare it first.
    Disk& disk_;
};

}  // namespace

TEST(StoreBackend, ProgressLivesWhereTheBackendKeepsIt) {
    TempDir tmp;
    MemorySaveFiles::Disk disk;
    {
        sp::Store s(tmp.path(), std::make_unique<MemorySaveFiles>(disk));
        s.write("coins", 250);
        ASSERT_TRUE(s.flush());
        s.write("coins", 300);
        ASSERT_TRUE(s.flush());
    }
    // One replace for each flush. Closing the store adds none, because nothing had changed since
    // the second.
    EXPECT_EQ(disk.replaces, 2);
    EXPECT_FALSE(fs::exists(tmp.path() / "progress.sav")) << "nothing reaches the real disk";
    ASSERT_TRUE(disk.files.count(tmp.path() / "progress.sav.bak"));

    sp::Store again(tmp.path(), std::make_unique<MemorySaveFiles>(disk));
    EXPECT_EQ(again.read("coins"), 300);

    // A damaged save there is moved aside by the backend and the backup (250) is used.
    disk.files[tmp.path() / "progress.sav"] = "not a save";
    sp::LogCapture log;
    sp::Store recovered(tmp.path(), std::make_unique<MemorySaveFiles>(disk));
    // The backup is one flush behind, so the recovered value is 250 and not the 300 that was
    // overwritten.
    EXPECT_EQ(recovered.read("coins"), 250);
    EXPECT_EQ(recovered.damaged_copy(), tmp.path() / "progress.sav.damaged-1");
}

TEST(StoreBackend, ALockHeldElsewhereMeansNothingIsWritten) {
    TempDir tmp;
    MemorySaveFiles::Disk disk;
    disk.held_elsewhere = true;
    sp::LogCapture log;
    sp::Store s(tmp.path(), std::make_unique<MemorySaveFiles>(disk));
    EXPECT_EQ(s.problem(), sp::Store::Problem::in_use);
    s.write("coins", 1);
    EXPECT_FALSE(s.flush());
    // Counting calls shows that the store stopped before reaching the backend, whose replace()
    // would have succeeded.
    EXPECT_EQ(disk.replaces, 0);
}
