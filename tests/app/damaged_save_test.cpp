// A damaged save on disk, through the game binary: the game still starts and exits cleanly,
// says what it found, keeps the damaged file aside and goes on from the last good save.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/log.h"
#include "core/store.h"
#include "game_binary.h"
#include "match/progress.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int32_t, std::less<>>;

const Values kEarlier = {{progress::kCoins, 1200}, {"Unlock11", 1}, {"gunbuy3", 1}};
const Values kLatest = {{progress::kCoins, 1750}, {"Unlock11", 1}, {"Unlock12", 1}, {"gunbuy3", 1}};

struct Damage {
    const char* name;
    // Turns the latest save's bytes into what is found on disk.
    std::string (*apply)(const std::string& save);
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Bytes of some other file, NUL and all, where the save should be.
std::string garbage(const std::string&) {
    static const char kBytes[] =
        "\x7f"
        "ELF\0\xff\xfe garbage\n\x01";
    return std::string(kBytes, sizeof kBytes - 1);
}

const Damage kDamages[] = {
    {"Garbage", garbage},
    {"Truncated", [](const std::string& save) { return save.substr(0, save.size() / 2); }},
};

class DamagedSave : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSave, GameStartsOnTheLastGoodSave) {
    test::TempDir dir("strikepoint-save");
    {
        // Two real flushes: the first becomes the backup when the second lands.
        LogCapture quiet(true);
        Store store(dir.path());
        for (const auto& [key, value] : kEarlier) store.write(key, value);
        ASSERT_TRUE(store.flush());
        for (const auto& [key, value] : kLatest) store.write(key, value);
        ASSERT_TRUE(store.flush());
    }
    const fs::path save = dir.path() / Store::kFileName;
    const std::string damaged = GetParam().apply(test::read_file(save));
    test::write_file(save, damaged);

    test::GameRun r = test::run_game("--headless --frames 5 --save-dir " + dir.path().string());

    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.err.find("save file " + save.string() + " is damaged ("), std::string::npos)
        << r.err;
    const fs::path aside = save.string() + ".damaged-1";
    EXPECT_NE(r.err.find("kept it as " + aside.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("loaded the backup"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_file(aside), damaged);

    // The game rewrote the save from the backup on its way out: the next start is clean.
    LogCapture log(true);
    Store again(dir.path());
    EXPECT_EQ(again.values(), kEarlier);
    EXPECT_TRUE(again.damaged_copy().empty());
    EXPECT_FALSE(log.contains("", LogLevel::warn)) << log.joined();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSave, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp
