// ButtonPress: navigation between the menu panels, single or team play, the game modes, the
// about page and the sound and music toggles.

#include <string>
#include <vector>

#include "frontend_fixture.h"

namespace sp::test {
namespace {

using ButtonPress = FrontendTest;

// Muted clicks count too: clicks() looks only at the clip, so the number keeps rising after
// "Soundon" silences the group. The exact count also rules out a double click, or one played by
// the menu's start.
TEST_F(ButtonPress, EveryPressPlaysTheClickWhateverTheArgument) {
    started_menu();
    const std::vector<std::string> args{"single", "Play",  "mode3",    "Weapons",  "about",
                                        "ok",     "shop",  "Soundon",  "Musicoff", "play",
                                        "",       "MODE1", "Soundoff", "musicon"};
    int n = 0;
    for (const std::string& a : args) {
        menu().ButtonPress(a);
        EXPECT_EQ(clicks(), ++n) << '"' << a << '"';
    }
}

// Arguments match by exact spelling, case and spaces included: "Ok" is not "ok", "single " with
// its trailing space is not "single", and "SoundOff" is not "SoundOFF".
TEST_F(ButtonPress, AnUnmatchedArgumentChangesNothingButTheClick) {
    started_menu();
    // Nonzero values, so that taking "single " for "single" or "Mode1" for "mode1" would show as a
    // record falling to 0.
    SelectionRecord::TeamDeath = 1;
    SelectionRecord::ModeCounter = 2;
    for (const char* a : {"play", "Mode1", "soundon", "SoundOff", "MusicOn", "weapons", "Ok",
                          "single ", "mode5", ""}) {
        const auto before = snapshot();
        menu().ButtonPress(a);
        EXPECT_TRUE(changed_since(before).empty()) << '"' << a << '"';
    }
    EXPECT_EQ(SelectionRecord::TeamDeath, 1);
    EXPECT_EQ(SelectionRecord::ModeCounter, 2);
    EXPECT_TRUE(opened_links().empty());
}

// With keep the press leaves the panel as it was, which can be told from off only if the panel was
// shown beforehand.
enum Cell { keep, on, off };

// The test below pairs cells with panels by index, so a new column also has to go into its two
// arrays, in the same position, and raise the loop bound of 6.
struct PanelRow {
    const char* arg;
    Cell store, lvl, weapons, settings, mode, gun;
};

// Store, lvlSelection, WeaponsSelection, Settings, Mode, the current gun's model.
const PanelRow kPanelRows[] = {
    {"single", off, on, off, off, off, off},
    {"team", off, on, off, off, off, off},
    {"Play", off, off, off, off, on, off},
    {"mode1", off, keep, off, off, off, off},
    {"mode2", off, keep, off, off, off, off},
    {"mode3", off, keep, off, off, off, off},
    {"mode4", off, keep, off, off, off, off},
    {"Weapons", off, off, on, off, off, on},
    {"Settings", off, off, off, on, off, off},
    {"map", off, on, off, off, off, off},
    {"ok", off, off, off, off, off, off},
    {"shop", on, off, off, off, off, off},
    {"about", keep, keep, keep, keep, keep, keep},
    {"Soundon", keep, keep, keep, keep, keep, keep},
    {"Musicon", keep, keep, keep, keep, keep, keep},
};

TEST_F(ButtonPress, PanelsFollowTheTableFromEitherState) {
    SelectionRecord::GunCount = 1;
    MenuScene& s = started_menu();
    GameObject* panels[] = {s.Store,    s.lvlSelection, s.WeaponsSelection,
                            s.Settings, s.Mode,         s.Guns[1]};
    for (const PanelRow& row : kPanelRows) {
        const Cell cells[] = {row.store, row.lvl, row.weapons, row.settings, row.mode, row.gun};
        // Both starting states are needed to tell keep from a fixed result. After "mode1" the
        // level panel is shown in the first pass and hidden in the second, while Store ends hidden
        // in both.
        for (bool initially : {true, false}) {
            for (GameObject* p : panels) p->set_active(initially);
            menu().ButtonPress(row.arg);
            for (size_t i = 0; i < 6; ++i) {
                const bool want = cells[i] == keep ? initially : cells[i] == on;
                EXPECT_EQ(panels[i]->active_self(), want)
                    << '"' << row.arg << "\" on " << panels[i]->name() << ", initially "
                    << initially;
            }
        }
    }
}

TEST_F(ButtonPress, SingleAndTeamDifferOnlyInTeamDeath) {
    MenuScene& s = started_menu();
    menu().ButtonPress("team");
    EXPECT_EQ(SelectionRecord::TeamDeath, 1);
    // Taken after "team", so the comparison covers only what "single" changes on top of it: no
    // shown flag at all.
    const auto after_team = snapshot();
    menu().ButtonPress("single");
    EXPECT_EQ(SelectionRecord::TeamDeath, 0);
    EXPECT_TRUE(changed_since(after_team).empty());
    EXPECT_TRUE(s.lvlSelection->active_self());
}

TEST_F(ButtonPress, ModeButtonsShowTheirMapAndSetModeCounterLast) {
    MenuScene& s = started_menu();
    const char* buttons[] = {"mode1", "mode2", "mode3", "mode4"};
    // Out of order, so ModeCounter cannot come out right by counting up. The index is zero-based:
    // m = 2 presses "mode3" and expects ModeCounter 2 with only map 2 shown. Even values begin
    // with the level panel shown, odd ones with it hidden.
    for (int m : {2, 0, 3, 1}) {
        for (GameObject* map : s.map_mision) map->set_active(true);
        s.lvlSelection->set_active(m % 2 == 0);
        menu().ButtonPress(buttons[m]);
        EXPECT_EQ(SelectionRecord::ModeCounter, m);
        for (int e = 0; e < kModeCount; ++e)
            EXPECT_EQ(s.map_mision[static_cast<size_t>(e)]->active_self(), e == m)
                << buttons[m] << " on map " << e;
        EXPECT_EQ(s.lvlSelection->active_self(), m % 2 == 0) << "left alone by " << buttons[m];
    }
}

TEST_F(ButtonPress, WeaponsShowsTheCurrentGunWithoutRefreshingSelectOrThePrice) {
    SelectionRecord::GunCount = 2;
    MenuScene& s = started_menu();
    // These stale values are set after the start, so only the press could refresh them. The
    // label's 300 is the price of gun 1, while gun 2 is current.
    s.Select->set_active(false);
    s.Unlock->set_active(true);
    s.PriceTExt->text = "300";
    s.PriceTag->set_active(true);
    menu().ButtonPress("Weapons");
    EXPECT_TRUE(s.WeaponsSelection->active_self());
    EXPECT_TRUE(s.Guns[2]->active_self());
    EXPECT_TRUE(s.Gunspecfic[2]->active_self());
    EXPECT_FALSE(s.Select->active_self());
    EXPECT_TRUE(s.Unlock->active_self());
    EXPECT_TRUE(s.PriceTag->active_self());
    EXPECT_EQ(s.PriceTExt->text, "300") << "gun 2 costs 1200, but the label is not redrawn";
}

TEST_F(ButtonPress, OkBringsBackTheHomeLayer) {
    MenuScene& s = started_menu();
    s.BG->set_active(false);
    menu().ButtonPress("ok");
    EXPECT_TRUE(s.BG->active_self());
}

TEST_F(ButtonPress, AboutShowsThePreviewOfTheAboutPageAndOpenOpensIt) {
    MenuScene& s = started_menu();
    RecordingOpener& opener = record_opened();
    menu().about_link = "https://strikepoint.example/studio";
    menu().about_text = "A shooter.";
    menu().ButtonPress("about");
    EXPECT_TRUE(opener.urls.empty()) << "nothing opens before OPEN";
    ASSERT_TRUE(s.LinkPreviewPanel->active_self());
    EXPECT_EQ(s.preview_title->text, "ABOUT STRIKEPOINT");
    EXPECT_EQ(s.preview_line->text, "A shooter.");
    EXPECT_EQ(s.preview_address->text, "https://strikepoint.example/studio");
    s.preview->Choose("open");
    EXPECT_EQ(opener.urls, std::vector<std::string>{"https://strikepoint.example/studio"});
    EXPECT_FALSE(s.LinkPreviewPanel->active_self());
}

TEST_F(ButtonPress, TogglesSwapTheirIndicatorsAndMusicFollowsItsToggle) {
    MenuScene& s = started_menu();
    struct Step {
        const char* arg;
        bool sound_on, sound_off, music_on, music_off, music;
    };
    const Step steps[] = {
        {"Soundon", false, true, true, false, true},
        {"SoundOFF", true, false, true, false, true},
        {"Musicon", true, false, false, true, false},
        {"Musicoff", true, false, true, false, true},
    };
    s.BG_music->set_active(true);
    for (const Step& st : steps) {
        const auto before = snapshot();
        menu().ButtonPress(st.arg);
        EXPECT_EQ(s.SounOn->active_self(), st.sound_on) << st.arg;
        EXPECT_EQ(s.SoundOff->active_self(), st.sound_off) << st.arg;
        EXPECT_EQ(s.MusicON->active_self(), st.music_on) << st.arg;
        EXPECT_EQ(s.MusicOff->active_self(), st.music_off) << st.arg;
        EXPECT_EQ(s.BG_music->active_self(), st.music) << st.arg;
        // A music press may change three objects, its two indicators and BG_music; a sound press
        // changes just its two indicators.
        EXPECT_LE(changed_since(before).size(), 3u) << st.arg << " touches only its toggle";
    }
}

TEST_F(ButtonPress, SoundTogglesLeaveTheMusicObjectAlone) {
    MenuScene& s = started_menu();
    // The music object is set directly, not through its toggle, so in the second pass it is hidden
    // while the music group is still on. A sound press that refreshed it from the group's state
    // would show it again and fail here.
    for (bool music : {true, false}) {
        s.BG_music->set_active(music);
        menu().ButtonPress("Soundon");
        menu().ButtonPress("SoundOFF");
        EXPECT_EQ(s.BG_music->active_self(), music);
    }
}

}  // namespace
}  // namespace sp::test
