// The menu's sound and music switches: they silence the audio groups, are kept in the store,
// and the next launch's menu starts with them as the player left them.

#include <string>

#include "frontend_fixture.h"

namespace sp::test {
namespace {

using AudioSwitches = FrontendTest;

// The arguments read backwards: "Soundon" switches the sound off and "SoundOFF" switches it on
// again, and the music pair works the same way. The stored value is inverted too, with 1 standing
// for a silenced group.
TEST_F(AudioSwitches, EachPressSwitchesItsGroupAndIsStoredAtOnce) {
    started_menu();
    struct Step {
        const char* arg;
        bool sound, music;
        int32_t sound_off, music_off;
    };
    // The rows build on one another, so their order matters: music goes off while sound is already
    // off, and sound comes back while music stays off. Checking both groups after each press
    // catches one that also moves the other group.
    const Step steps[] = {
        {"Soundon", false, true, 1, 0},
        {"Musicon", false, false, 1, 1},
        {"SoundOFF", true, false, 0, 1},
        {"Musicoff", true, true, 0, 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.arg);
        menu().ButtonPress(st.arg);
        EXPECT_EQ(audio_->sound_enabled(), st.sound);
        EXPECT_EQ(audio_->music_enabled(), st.music);
        EXPECT_EQ(rt().store().read(progress::kSoundOff), st.sound_off);
        EXPECT_EQ(rt().store().read(progress::kMusicOff), st.music_off);
        EXPECT_FALSE(rt().store().dirty()) << "the choice is flushed with the press";
    }
}

TEST_F(AudioSwitches, SoundSwitchedOffMutesTheEffectsThatFollow) {
    started_menu();
    menu().ButtonPress("Soundon");
    menu().ButtonPress("nothing");  // one more click, now in the silenced group
    // An ASSERT because size() is unsigned: after a single recorded play, size() - 2 would wrap
    // and index far outside the list.
    ASSERT_GE(audio_->plays().size(), 2u);
    EXPECT_FALSE(audio_->plays()[audio_->plays().size() - 2].muted) << "the press itself clicks";
    EXPECT_TRUE(audio_->plays().back().muted);
    menu().ButtonPress("SoundOFF");
    EXPECT_TRUE(audio_->plays().back().muted) << "its click comes before the switch";
    menu().ButtonPress("nothing");
    EXPECT_FALSE(audio_->plays().back().muted);
}

// Both ways into the menu: a launch, and the weapons button of a mission ("lodge").
TEST_F(AudioSwitches, TheNextMenuStartsWithTheSwitchesAsTheyWereLeft) {
    for (const bool from_mission : {false, true}) {
        SCOPED_TRACE(from_mission ? "back from a mission" : "a new launch");
        relaunch();
        prepare_runtime();
        started_menu();
        menu().ButtonPress("Soundon");
        menu().ButtonPress("Musicon");
        relaunch();
        prepare_runtime();
        MenuScene& s = build();  // every object shown, the music object too
        // Before the controller starts, the new audio service still has sound on, so the silence
        // checked below comes from the menu's start and not from the service.
        ASSERT_TRUE(audio_->sound_enabled());
        MatchRecord::IsGun = from_mission;
        start_menu();
        EXPECT_FALSE(s.SounOn->active_self());
        EXPECT_TRUE(s.SoundOff->active_self());
        EXPECT_FALSE(s.MusicON->active_self());
        EXPECT_TRUE(s.MusicOff->active_self());
        EXPECT_FALSE(s.BG_music->active_self());
        EXPECT_FALSE(audio_->sound_enabled());
        EXPECT_FALSE(audio_->music_enabled());

        // Besides checking the way back, these presses leave both groups switched on in the store,
        // so the second pass does not begin with them silenced.
        menu().ButtonPress("SoundOFF");
        menu().ButtonPress("Musicoff");
        EXPECT_TRUE(audio_->sound_enabled());
        EXPECT_TRUE(s.BG_music->active_self());
    }
}

TEST_F(AudioSwitches, OnlyAStoredOneCountsAsSwitchedOff) {
    struct Case {
        int32_t sound_off, music_off;
        bool sound, music;
    };
    // In the last row 2 and -1 are neither 0 nor 1, and both groups must stay on; a check for any
    // nonzero value would silence them.
    for (Case c : {Case{0, 0, true, true}, Case{1, 0, false, true}, Case{0, 1, true, false},
                   Case{2, -1, true, true}}) {
        relaunch();
        prepare_runtime();
        SCOPED_TRACE("sound_off " + std::to_string(c.sound_off) + ", music_off " +
                     std::to_string(c.music_off));
        rt().store().write(progress::kSoundOff, c.sound_off);
        rt().store().write(progress::kMusicOff, c.music_off);
        MenuScene& s = build();
        s.BG_music->set_active(false);  // switched on, the music object keeps its scene state
        start_menu();
        EXPECT_EQ(s.SounOn->active_self(), c.sound);
        EXPECT_EQ(s.SoundOff->active_self(), !c.sound);
        EXPECT_EQ(s.MusicON->active_self(), c.music);
        EXPECT_EQ(s.MusicOff->active_self(), !c.music);
        // Hidden in all four cases: with music off it has to be, and with music on the start must
        // not show it.
        EXPECT_FALSE(s.BG_music->active_self());
        EXPECT_EQ(audio_->sound_enabled(), c.sound);
        EXPECT_EQ(audio_->music_enabled(), c.music);
    }
}

}  // namespace
}  // namespace sp::test
