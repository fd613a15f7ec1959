// What a mission sounds like in the shipped scenes: its music loop plays from the start when
// the music switch is on (and is muted when the saved switch is off, in every mode), and the
// result screens play their stingers, the victory one on the clear screen and the defeat one
// on the failed screen, each cutting the loop off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_fixture.h"
#include "match/progress.h"
#include "platform/audio/audio.h"

namespace sp::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::vector<PlayRecord> plays_of(Runtime& rt, const std::string& clip) {
    std::vector<PlayRecord> out;
    for (const PlayRecord& p : Audio::of(rt)->plays())
        if (p.clip == clip) out.push_back(p);
    return out;
}

GameObject& music(Runtime& rt) { return *rt.find_by_name("Mission music"); }

TEST(MissionAudio, MusicPlaysInEveryModeAsTheSavedSwitchesSay) {
    struct Case {
        int32_t sound_off, music_off;
    };
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        for (int mode = 0; mode < kModeCount; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode + 1) + ", sound_off " +
                         std::to_string(c.sound_off) + ", music_off " +
                         std::to_string(c.music_off));
            ShippedContent game(
                1, {{progress::kSoundOff, c.sound_off}, {progress::kMusicOff, c.music_off}});
            game.start_mission(mode, 0);
            game.rt().run_seconds(0.5, kFrame);
            const Audio& audio = *Audio::of(game.rt());
            EXPECT_EQ(audio.sound_enabled(), c.sound_off != 1);
            EXPECT_EQ(audio.music_enabled(), c.music_off != 1);
            const std::vector<PlayRecord> loop = plays_of(game.rt(), "mission_music");
            ASSERT_EQ(loop.size(), 1u) << "one loop, started with the mission";
            EXPECT_TRUE(loop[0].loop);
            EXPECT_EQ(loop[0].group, AudioGroup::music);
            EXPECT_EQ(loop[0].muted, c.music_off == 1);
            EXPECT_TRUE(music(game.rt()).get_component<AudioSource>()->is_playing());
        }
    }
}

struct Ending {
    const char* name;
    ObjRef GameManager::*screen;  // the result screen it shows
    const char* stinger;
    const char* other;  // the stinger that must stay silent
    void (*bring_about)(GameManager&);
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class MissionEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(MissionEndings, ShowTheirScreenWithTheirStingerOverNoMusic) {
    const Ending& e = GetParam();
    ShippedContent game;
    Runtime& rt = game.rt();
    GameManager& gm = game.start_mission(0, 0);
    rt.run_seconds(0.5, kFrame);
    GameObject& screen = *(gm.*e.screen);
    AudioSource& loop = *music(rt).get_component<AudioSource>();
    ASSERT_TRUE(loop.is_playing());

    e.bring_about(gm);
    // The clear sequence runs in slow motion for a few seconds before its screen shows.
    for (int frame = 0; frame < 60 * 30 && !screen.active_in_hierarchy(); ++frame) {
        EXPECT_TRUE(plays_of(rt, e.stinger).empty()) << "not before the screen shows";
        rt.step_frame(kFrame);
    }
    ASSERT_TRUE(screen.active_in_hierarchy());
    rt.run_seconds(1.0, kFrame);
    const std::vector<PlayRecord> phrase = plays_of(rt, e.stinger);
    ASSERT_EQ(phrase.size(), 1u);
    EXPECT_FALSE(phrase[0].muted);
    EXPECT_FALSE(phrase[0].loop);
    EXPECT_TRUE(plays_of(rt, e.other).empty());
    EXPECT_FALSE(loop.is_playing()) << "the loop is cut off for the stinger";
}

INSTANTIATE_TEST_SUITE_P(Shipped, MissionEndings,
                         ::testing::Values(Ending{"cleared", &GameManager::ClearLevel,
                                                  "victory_stinger", "defeat_stinger",
                                                  [](GameManager&) {
                                                      // The last enemy falls: the kill that takes
                                                      // the count below zero.
                                                      match::set_enemies_left(0);
                                                      match::record_kill(match::KillZone::head);
                                                  }},
                                           Ending{"failed", &GameManager::FailedLevel,
                                                  "defeat_stinger", "victory_stinger",
                                                  [](GameManager& gm) {
                                                      // One more hit empties the power bar.
                                                      gm.img->set_fill_amount(0.001f);
                                                      match::record_player_hit(Vec3(0.f));
                                                  }}),
                         [](const ::testing::TestParamInfo<Ending>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace sp::test
