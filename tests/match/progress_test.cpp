// Saved progress: the key forms, the tests applied when the keys are read, and the coin balance.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "core/store.h"
#include "match/progress.h"
#include "match/records.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using Progress = test::RuntimeTest;

// The two ends of the int32 range, from which the CoinLimits rows measure their distance to
// overflow.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The keys are compared as text because values already saved can only be found under these exact
// spellings; a changed literal would make old coins, guns and the reward read as never written.
// The last check ties the separate default gun literal to what indexed_key builds for index 0, so
// the two cannot drift apart.
TEST(ProgressKeys, LiteralsAreTheOnesOldSavesUse) {
    EXPECT_STREQ(progress::kCoins, "CoinsAded");
    EXPECT_STREQ(progress::kRewardCollected, "collect");
    EXPECT_STREQ(progress::kGunPrefix, "gunbuy");
    EXPECT_STREQ(progress::kDefaultGun, "gunbuy0");
    EXPECT_EQ(progress::indexed_key(progress::kGunPrefix, 0), progress::kDefaultGun);
}

struct KeyCase {
    const char* prefix;
    int32_t index;
    const char* key;
};

class IndexedKey : public ::testing::TestWithParam<KeyCase> {};

// Prefix and index are joined with no separator and no padding, so a prefix that itself ends in a
// digit runs into the index: "Unlock2" with 14 gives "Unlock214".
TEST_P(IndexedKey, IsThePrefixFollowedByTheDecimalIndex) {
    EXPECT_EQ(progress::indexed_key(GetParam().prefix, GetParam().index), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, IndexedKey,
    ::testing::Values(KeyCase{"Unlock", 7, "Unlock7"}, KeyCase{"Unlock", 0, "Unlock0"},
                      KeyCase{"Unlock", 14, "Unlock14"}, KeyCase{"Unlock2", 0, "Unlock20"},
                      KeyCase{"Unlock2", 14, "Unlock214"}, KeyCase{"Unlock3", 10, "Unlock310"},
                      KeyCase{"Unlock4", 9, "Unlock49"}, KeyCase{"gunbuy", 0, "gunbuy0"},
                      KeyCase{"gunbuy", 12, "gunbuy12"}));

// Without a separator, uniqueness depends on the mission count. Indexes 0 to 14 give the first
// mode Unlock0 to Unlock14, while the second starts at Unlock20. A first-mode index of 20 would
// also give Unlock20 and so share a save entry with the second mode's first mission. The set
// catches this because insert reports false for a key it already holds.
TEST(ProgressKeys, UnlockKeysOfTheFourModesNeverCoincide) {
    std::set<std::string> keys;
    for (int m = 0; m < kModeCount; ++m)
        for (int32_t k = 0; k < kMissionsPerMode; ++k)
            EXPECT_TRUE(keys.insert(progress::indexed_key(game_mode(m).unlock_prefix, k)).second)
                << "mode " << m << " mission " << k;
    EXPECT_TRUE(keys.count("Unlock214"));
    EXPECT_TRUE(keys.count("Unlock14"));
}

// One raw stored value and the answer each of the three readers must give for it.
struct ReadCase {
    int32_t stored;  // 0: never written
    bool cleared, owned, collected;
};

// Progress already brings in the gtest base class, so the parameter comes from WithParamInterface;
// TestWithParam would add a second copy of that base.
class StoredValue : public Progress, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StoredValue, CountsAsTheMenuReadsIt) {
    const ReadCase& c = GetParam();
    Store& store = rt().store();
    // The 0 row writes nothing, so it covers keys that are absent rather than keys that hold 0.
    if (c.stored != 0) {
        // This is "Unlock2" with index 5, matching the mission_cleared call below.
        store.write("Unlock25", c.stored);
        store.write("gunbuy3", c.stored);
        store.write("collect", c.stored);
    }
    EXPECT_EQ(progress::mission_cleared(store, "Unlock2", 5), c.cleared);
    EXPECT_EQ(progress::gun_owned(store, 3), c.owned);
    EXPECT_EQ(progress::reward_collected(store), c.collected);
}

// Missions and the reward count at exactly 1; a gun at 1 or more.
INSTANTIATE_TEST_SUITE_P(Values, StoredValue,
                         ::testing::Values(ReadCase{0, false, false, false},
                                           ReadCase{1, true, true, true},
                                           ReadCase{2, false, true, false},
                                           ReadCase{500, false, true, false},
                                           ReadCase{-1, false, false, false}));

// Each negative check reads a key that is easy to confuse with the written one. Unlock20 belongs
// to mission 0 of "Unlock2" and must not clear Unlock0, and gunbuy1 must not count for gunbuy11,
// which begins with the same text.
TEST_F(Progress, ReadsLookAtTheirOwnKeyOnly) {
    Store& store = rt().store();
    store.write("Unlock20", 1);
    EXPECT_TRUE(progress::mission_cleared(store, "Unlock2", 0));
    EXPECT_FALSE(progress::mission_cleared(store, "Unlock", 0));
    EXPECT_FALSE(progress::mission_cleared(store, "Unlock2", 1));
    store.write("gunbuy1", 1);
    EXPECT_TRUE(progress::gun_owned(store, 1));
    EXPECT_FALSE(progress::gun_owned(store, 0));
    EXPECT_FALSE(progress::gun_owned(store, 11));
}

TEST_F(Progress, FreshInstallHasNoCoinsAndNothingCleared) {
    EXPECT_EQ(progress::coins(rt().store()), 0);
    EXPECT_FALSE(progress::reward_collected(rt().store()));
    for (int m = 0; m < kModeCount; ++m)
        for (int32_t k = 0; k < kMissionsPerMode; ++k)
            EXPECT_FALSE(progress::mission_cleared(rt().store(), game_mode(m).unlock_prefix, k));
}

// The first change is read back both through coins and through the raw key, which shows that both
// use the same entry.
TEST_F(Progress, AddCoinsReadsChangesAndWritesTheBalance) {
    Store& store = rt().store();
    store.write(progress::kCoins, 120);
    progress::add_coins(store, 50, false);
    EXPECT_EQ(progress::coins(store), 170);
    EXPECT_EQ(store.read("CoinsAded"), 170);
    // No copy of the balance is kept between two changes.
    store.write(progress::kCoins, 1000);
    // The direct write above goes round add_coins; a balance remembered from the first change
    // would give 270 here instead of 1100.
    progress::add_coins(store, 100, false);
    EXPECT_EQ(progress::coins(store), 1100);
    // Spending is a negative delta through the same call.
    progress::add_coins(store, -300, false);
    EXPECT_EQ(progress::coins(store), 800);
}

TEST_F(Progress, AddCoinsFlushesOnlyWhenAsked) {
    progress::add_coins(rt().store(), 50, true);
    EXPECT_FALSE(rt().store().dirty());
    // A second Store opened on the same directory sees only what has reached the disk, so it tells
    // flushed values from those held in memory.
    EXPECT_EQ(Store(save_dir()).read(progress::kCoins), 50) << "durable at once";

    progress::add_coins(rt().store(), 100, false);
    EXPECT_TRUE(rt().store().dirty());
    EXPECT_EQ(progress::coins(rt().store()), 150);
    EXPECT_EQ(Store(save_dir()).read(progress::kCoins), 50) << "not on disk before a flush";
    progress::add_coins(rt().store(), 500, true);
    // The flush covers the earlier unflushed change too: 50 on disk, plus the pending 100, plus
    // 500.
    EXPECT_EQ(Store(save_dir()).read(progress::kCoins), 650);
}

TEST_F(Progress, CoinsAndUnlocksSurviveARelaunch) {
    progress::add_coins(rt().store(), 100, true);
    rt().store().write(progress::indexed_key("Unlock3", 2), 1);
    // The flush requested by add_coins ran before the unlock was written, so the unlock needs one
    // of its own to be on disk before the relaunch.
    rt().store().flush();
    relaunch();
    EXPECT_EQ(progress::coins(rt().store()), 100);
    EXPECT_TRUE(progress::mission_cleared(rt().store(), "Unlock3", 2));
    EXPECT_FALSE(progress::mission_cleared(rt().store(), "Unlock3", 3));
}

struct SaturationCase {
    int32_t balance, delta, result;
};

class CoinLimits : public Progress, public ::testing::WithParamInterface<SaturationCase> {};

// The balance is written directly so that add_coins starts right at the edge, where a plain int32
// addition would overflow, which is undefined behaviour in C++.
TEST_P(CoinLimits, BalanceStopsAtTheIntegerRange) {
    rt().store().write(progress::kCoins, GetParam().balance);
    progress::add_coins(rt().store(), GetParam().delta, false);
    EXPECT_EQ(progress::coins(rt().store()), GetParam().result);
}

// kMax - 10 plus 50 would end 40 past the top and stops at kMax, while kMax - 50 plus 50 lands on
// it exactly. The rows that step back from kMax and kMin show that a balance at its limit can
// still change. The last row, 100 - 250 = -150, shows that zero is not a floor.
INSTANTIATE_TEST_SUITE_P(
    Edges, CoinLimits,
    ::testing::Values(SaturationCase{kMax - 10, 50, kMax}, SaturationCase{kMax - 50, 50, kMax},
                      SaturationCase{kMax, 500, kMax}, SaturationCase{kMax, kMax, kMax},
                      SaturationCase{kMax, -100, kMax - 100}, SaturationCase{kMin + 10, -50, kMin},
                      SaturationCase{kMin, kMin, kMin}, SaturationCase{kMin, 100, kMin + 100},
                      SaturationCase{100, -250, -150}));

}  // namespace
}  // namespace sp
