// A result screen's stinger: shown, it cuts the music off and plays its phrase in the music
// group (so the music switch silences it too); without an AudioSource it says so once.

#include <string>

#include "frontend/stinger.h"
#include "frontend_fixture.h"

namespace sp::test {
namespace {

class Stingers : public FrontendTest {
protected:
    Stingers() {
        music_ = &rt().create_object("Music");
        music_->set_active(false);
        AudioSource& loop = music_->add_component<AudioSource>();
        loop.clip.name = "mission_music";
        loop.loop = loop.play_on_enable = loop.music = true;
        music_->set_active(true);
        screen_ = &rt().create_object("Result screen");
        screen_->set_active(false);
        phrase_ = &rt().create_object("Phrase", screen_);
        rt().step_frame(0.0);
    }

    // The phrase object's source, and the stinger that plays it.
    void give_phrase(bool with_source) {
        if (with_source) {
            AudioSource& s = phrase_->add_component<AudioSource>();
            s.clip.name = "victory_stinger";
            s.music = true;
        }
        phrase_->add_component<Stinger>().silences.emplace_back(music_);
    }

    size_t plays_of(const std::string& clip, bool* muted = nullptr) const {
        size_t n = 0;
        for (const PlayRecord& p : audio_->plays())
            if (p.clip == clip) {
                ++n;
                if (muted) *muted = p.muted;
                EXPECT_EQ(p.group, AudioGroup::music) << clip;
            }
        return n;
    }

    GameObject *music_ = nullptr, *screen_ = nullptr, *phrase_ = nullptr;
};

TEST_F(Stingers, ShownItStopsTheMusicAndPlaysItsPhraseOnce) {
    give_phrase(true);
    ASSERT_EQ(plays_of("mission_music"), 1u);
    EXPECT_EQ(plays_of("victory_stinger"), 0u) << "nothing before the screen shows";
    AudioSource& loop = *music_->get_component<AudioSource>();
    ASSERT_TRUE(loop.is_playing());

    LogCapture log;
    screen_->set_active(true);
    rt().step_frame(0.1);
    bool muted = true;
    EXPECT_EQ(plays_of("victory_stinger", &muted), 1u);
    EXPECT_FALSE(muted);
    EXPECT_FALSE(music_->active_self());
    EXPECT_FALSE(loop.is_playing()) << "the loop stops, not only hides";
    rt().run_seconds(3.0, 0.1);
    EXPECT_EQ(plays_of("victory_stinger"), 1u) << "a phrase, not a loop";
    EXPECT_FALSE(log.contains("cannot play", LogLevel::warn)) << log.joined();
}

TEST_F(Stingers, FollowsTheMusicSwitch) {
    give_phrase(true);
    audio_->set_music_enabled(false);
    screen_->set_active(true);
    rt().step_frame(0.0);
    bool muted = false;
    EXPECT_EQ(plays_of("victory_stinger", &muted), 1u);
    EXPECT_TRUE(muted);
}

TEST_F(Stingers, WithoutAnAudioSourceWarnsOnceAndStillStopsTheMusic) {
    give_phrase(false);
    LogCapture log;
    for (int k = 0; k < 2; ++k) {
        screen_->set_active(true);
        rt().step_frame(0.0);
        screen_->set_active(false);
    }
    EXPECT_FALSE(music_->active_self());
    long warnings = 0;
    for (const LogLine& l : log.lines())
        if (l.level == LogLevel::warn && l.text.find("has no AudioSource") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1) << log.joined();
}

}  // namespace
}  // namespace sp::test
