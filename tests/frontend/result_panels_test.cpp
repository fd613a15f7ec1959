// The result panels: `active` with the kill figures, the coin balance and a cross-promotion
// panel; RewardConuter with the mission number; both revealing their decorations one by one.

#include <set>
#include <string>
#include <vector>

#include "frontend/result_panels.h"
#include "frontend_fixture.h"
#include "platform/ui/link_preview.h"

namespace sp::test {
namespace {

// Builds a result panel in a hidden state, fills in its labels and lists, and leaves it to show()
// to switch it on. The decorations and promotion panels are also remembered here, so that
// revealed() and ads_shown() can count the visible ones. Both lists grow with each panel built, so
// the counts cover all the panels a test has made since the lists were last cleared.
class ResultPanels : public FrontendTest {
protected:
    // A hidden panel carrying `T`, with `n` hidden decorations.
    template <class T>
    T& panel(int n, float delay) {
        GameObject& p = rt().create_object("ResultPanel");
        // Hidden before the component is added, so that its fields can be filled in before the
        // panel is first shown.
        p.set_active(false);
        T& c = p.add_component<T>();
        c.my_val = delay;
        for (int i = 0; i < n; ++i) {
            GameObject& d = rt().create_object("decoration " + std::to_string(i));
            d.set_active(false);
            decorations_.push_back(&d);
            c.Myobjects.emplace_back(&d);
        }
        return c;
    }
    Text& label(const std::string& name) {
        Text& t = rt().create_object(name).add_component<Text>();
        // A marker text, so that a label the panel did not write can be recognised.
        t.text = "scene text";
        return t;
    }
    active& kills_panel(int decorations = 0, float delay = 0.5f) {
        active& a = panel<active>(decorations, delay);
        a.kills = &label("kills");
        a.Bodyshot = &label("Bodyshot");
        a.headshot = &label("headshot");
        a.Total = &label("Total");
        for (int i = 0; i < 3; ++i) {
            GameObject& ad = rt().create_object("ad " + std::to_string(i));
            ad.set_active(false);
            ads_.push_back(&ad);
            a.Ads.emplace_back(&ad);
        }
        return a;
    }
    RewardConuter& level_panel(int decorations = 0, float delay = 0.5f) {
        RewardConuter& r = panel<RewardConuter>(decorations, delay);
        r.lvlno = &label("lvlno");
        return r;
    }
    // Activates the panel and runs one frame of zero length. The panel gets its turn to react
    // while game time stands still, so the reveal delays are measured from the moment of showing.
    void show(Component& c) {
        c.object().set_active(true);
        rt().step_frame(0.0);
    }
    int revealed() const {
        int n = 0;
        for (GameObject* d : decorations_) n += d->active_self() ? 1 : 0;
        return n;
    }
    int ads_shown() const {
        int n = 0;
        for (GameObject* a : ads_) n += a->active_self() ? 1 : 0;
        return n;
    }

    // Plain pointers to objects of the current runtime. A test that relaunches must clear both
    // lists before it builds the next panel.
    std::vector<GameObject*> decorations_, ads_;
};

TEST_F(ResultPanels, ActiveWritesTheTotalsSinceLaunchAndTheBalance) {
    // Two missions, with 3 and 4 kills.
    MatchRecord::kill = 3;
    MatchRecord::bodyshot = 2;
    MatchRecord::headshot = 1;
    // The second mission adds to the first without a reset, so the panel must show 3 + 4 = 7
    // kills, 2 + 1 = 3 body shots and 1 + 3 = 4 head shots.
    MatchRecord::kill += 4;
    MatchRecord::bodyshot += 1;
    MatchRecord::headshot += 3;
    set_coins(650);
    active& a = kills_panel();
    show(a);
    EXPECT_EQ(a.kills->text, "7");
    EXPECT_EQ(a.Bodyshot->text, "3");
    EXPECT_EQ(a.headshot->text, "4");
    EXPECT_EQ(a.Total->text, "650");
    EXPECT_EQ(ads_shown(), 1);
}

TEST_F(ResultPanels, ActiveWritesAgainOnEveryShowing) {
    active& a = kills_panel();
    show(a);
    EXPECT_EQ(a.kills->text, "0");
    // The panel is hidden first so that the next show() is a real change from inactive to active.
    a.object().set_active(false);
    MatchRecord::kill = 12;
    set_coins(100);
    show(a);
    EXPECT_EQ(a.kills->text, "12");
    EXPECT_EQ(a.Total->text, "100");
}

TEST_F(ResultPanels, EachShowingPicksOneOfTheThreePromotionPanels) {
    active& a = kills_panel();
    std::set<int> picked;
    // If the picks are random and even, the chance that 40 showings miss one of the three panels
    // is about 3 times (2/3)^40, less than one in a million.
    for (int i = 0; i < 40; ++i) {
        // Clears the pick of the previous showing, so the count of one belongs to this showing
        // alone.
        for (GameObject* ad : ads_) ad->set_active(false);
        show(a);
        ASSERT_EQ(ads_shown(), 1);
        for (int k = 0; k < 3; ++k)
            if (ads_[static_cast<size_t>(k)]->active_self()) picked.insert(k);
        a.object().set_active(false);
    }
    EXPECT_EQ(picked, (std::set<int>{0, 1, 2}));
}

TEST_F(ResultPanels, TooFewPromotionPanelsAreReported) {
    active& a = kills_panel();
    a.Ads.clear();
    show(a);
    EXPECT_TRUE(log_.contains("Ads has no entry", LogLevel::warn));
    EXPECT_EQ(a.kills->text, "0") << "the figures are written all the same";
}

TEST_F(ResultPanels, DecorationsAppearOneByOneInScaledTime) {
    struct Case {
        float time_scale;
        bool reward_counter;
        // The delay is 0.5 seconds of game time. At scale 0.5 that takes 1.0 second of real time
        // for `active`, but stays at 0.5 for RewardConuter, which has put the scale back to 1 by
        // then.
        double real_per_reveal;  // seconds of real time between two reveals
    };
    // `active` keeps the slow motion of the clear sequence; RewardConuter ends it first.
    for (Case c : {Case{1.f, false, 0.5}, Case{0.5f, false, 1.0}, Case{0.5f, true, 0.5},
                   Case{1.f, true, 0.5}}) {
        SCOPED_TRACE(std::string(c.reward_counter ? "RewardConuter" : "active") + " at scale " +
                     std::to_string(c.time_scale));
        relaunch();
        prepare_runtime();
        // The remembered pointers belong to the runtime of the previous case, and old entries
        // would also spoil the counts.
        decorations_.clear();
        ads_.clear();
        // Set before the panel is shown, because showing RewardConuter is what resets the scale.
        rt().time().set_time_scale(c.time_scale);
        // The two panel types are unrelated to each other, so both branches are cast to their
        // common base to give the conditional one type.
        Component& p = c.reward_counter ? static_cast<Component&>(level_panel(4, 0.5f))
                                        : static_cast<Component&>(kills_panel(4, 0.5f));
        show(p);
        EXPECT_EQ(revealed(), 0);
        double real = 0;
        for (int k = 1; k <= 4; ++k) {
            const double due = k * c.real_per_reveal;
            // Stops 0.02 seconds before the reveal is due, and the next loop stops 0.02 after it:
            // a reveal due at 0.5 is checked at 0.48 and 0.52. The 1e-9 absorbs the rounding error
            // of adding 0.01 again and again, which could otherwise cost or add a frame.
            for (; real < due - 0.02 - 1e-9; real += 0.01) rt().step_frame(0.01);
            EXPECT_EQ(revealed(), k - 1) << "just before reveal " << k;
            for (; real < due + 0.02 - 1e-9; real += 0.01) rt().step_frame(0.01);
            EXPECT_EQ(revealed(), k) << "just after reveal " << k;
            EXPECT_TRUE(decorations_[static_cast<size_t>(k - 1)]->active_self());
        }
        EXPECT_EQ(rt().routines().live_count(), 0u) << "the routine ends after the last";
    }
}

TEST_F(ResultPanels, NoDecorationsMeansTheRoutineEndsAtOnce) {
    active& a = kills_panel(0);
    RewardConuter& r = level_panel(0);
    show(a);
    show(r);
    // One frame of 0.01 seconds is far shorter than the 0.5 second delay, so a routine that waited
    // before finding its list empty would still be alive here.
    rt().step_frame(0.01);
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

TEST_F(ResultPanels, RewardConuterRestoresTheTimeScale) {
    rt().time().set_time_scale(0.3f);
    show(level_panel());
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
}

TEST_F(ResultPanels, TheMissionNumberIsTheModesCounterPlusOneOutOfFifteen) {
    struct Case {
        int32_t mode;
        int32_t counter;
        const char* label;
    };
    RewardConuter& r = level_panel();
    // Counters start at 0 and the label at 1, so counter 4 reads "5/ 15" and counter 14 "15/ 15".
    // For modes 4 and -1, which do not exist, the label keeps its old text.
    for (Case c : {Case{0, 4, "5/ 15"}, Case{1, 0, "1/ 15"}, Case{2, 14, "15/ 15"},
                   Case{3, 9, "10/ 15"}, Case{4, 2, "scene text"}, Case{-1, 2, "scene text"}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // The counters of the other modes hold 7, so reading the wrong one would show "8/ 15",
        // which no case expects.
        SelectionRecord::lvl_counter = SelectionRecord::shp_yrdcounter = 7;
        SelectionRecord::Dust = SelectionRecord::Dust2 = 7;
        // game_mode() is asked only for modes that exist. For the others the count goes into
        // Dust2, so a panel that fell back to the last mode would write "3/ 15" and fail.
        if (c.mode >= 0 && c.mode < kModeCount)
            *game_mode(c.mode).mission_counter = c.counter;
        else
            SelectionRecord::Dust2 = c.counter;
        SelectionRecord::ModeCounter = c.mode;
        // The same panel serves all the cases, so the text of the previous case has to be wiped
        // first.
        r.lvlno->text = "scene text";
        show(r);
        EXPECT_EQ(r.lvlno->text, c.label);
        r.object().set_active(false);
    }
}

TEST_F(ResultPanels, PromotionButtonsPreviewTheirPagesAndOpenThemOnOpen) {
    active& a = kills_panel();
    a.promo_links = {"https://strikepoint.example/x", "https://strikepoint.example/y",
                     "https://strikepoint.example/z"};
    a.promo_names = {"Sniper Ops", "Convoy"};  // the third goes by its address
    GameObject& panel = rt().create_object("Link preview");
    LinkPreview& preview = panel.add_component<LinkPreview>();
    Text* line = &rt().create_object("Line", &panel).add_component<Text>();
    preview.line = line;
    panel.set_active(false);
    a.link_preview = &preview;

    const std::pair<const char*, const char*> shown[] = {
        {"promo3", "https://strikepoint.example/z"}, {"promo1", "Sniper Ops"}, {"promo2", "Convoy"}};
    for (const auto& [button, game] : shown) {
        const size_t opened_before = opened_links().size();
        a.ShopPanl(button);
        ASSERT_TRUE(panel.active_self()) << button;
        EXPECT_EQ(line->text, std::string("Another game from the studio: ") + game);
        EXPECT_EQ(opened_links().size(), opened_before) << "nothing leaves the game before OPEN";
        preview.Choose("open");
        EXPECT_FALSE(panel.active_self());
    }
    for (const char* s : {"promo4", "Promo1", ""}) {
        a.ShopPanl(s);
        EXPECT_FALSE(panel.active_self()) << s;
    }
    EXPECT_EQ(opened_links(), (std::vector<std::string>{"https://strikepoint.example/z",
                                                        "https://strikepoint.example/x",
                                                        "https://strikepoint.example/y"}));
}

}  // namespace
}  // namespace sp::test
