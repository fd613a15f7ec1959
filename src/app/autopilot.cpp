#include "app/autopilot.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "app/pause_key.h"
#include "app/shown_buttons.h"
#include "frontend/main_menu.h"
#include "match/game_manager.h"
#include "match/progress.h"
#include "match/records.h"
#include "platform/input/input.h"
#include "platform/ui/cover.h"
#include "platform/ui/ui.h"

namespace sp::app {

namespace {

constexpr double kPressPause = 0.2;     // unscaled seconds between two presses: a person's pace
constexpr double kGiveUpAfter = 30.0;   // unscaled seconds with nothing to press: stuck
constexpr double kNextButtonWait = 15;  // unscaled seconds the clear screen may take to offer it
constexpr double kReadResults = 2;      // unscaled seconds spent on the results, as a person would
// A mission whose clock hardly moves (slow motion that never ends) is given up after this
// many times its limit of real seconds.
constexpr double kFrozenClockShare = 6;

constexpr const char* kMenu = "MainMenuController";
constexpr const char* kManager = "GameManager";

// The menu's controller, when the menu is on.
MainMenuController* active_menu(const Runtime& rt) { return rt.live<MainMenuController>().first(); }

// An object that no longer exists counts as hidden, and so does one that is on itself but sits
// under an inactive parent.
bool shown(const ObjRef& r) {
    const GameObject* g = r.get();
    return g && g->active_in_hierarchy();
}

ButtonCall menu_call(const char* handler, std::string arg) {
    return ButtonCall::with_text(kMenu, handler, std::move(arg));
}

ButtonCall manager_call(std::string arg) {
    return ButtonCall::with_text(kManager, "Btn", std::move(arg));
}

std::string mission_name(int mode, int mission) {
    return "mode " + std::to_string(mode) + " mission " + std::to_string(mission);
}

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

// Zero gets a plus sign too: 150 gives "+150", 0 gives "+0" and -20 gives "-20".
std::string signed_text(int32_t n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

}  // namespace

const char* to_string(Outcome o) {
    switch (o) {
        case Outcome::cleared:
            return "cleared";
        case Outcome::failed:
            return "failed";
        case Outcome::timeout:
            return "timeout";
    }
    return "?";
}

// The plan counts modes and missions from 1, the goals from 0: mode 2 with missions 1 to 3 becomes
// {1,0}, {1,1}, {1,2}. The body reads plan_, since `plan` has been moved from by then.
Autopilot::Autopilot(Runtime& rt, AutopilotPlan plan)
    : rt_(rt), plan_(std::move(plan)), fighter_(rt) {
    for (int mode : plan_.modes)
        for (int m = plan_.first_mission; m <= plan_.last_mission; ++m)
            goals_.push_back(Goal{mode - 1, m - 1});
    skip_locked();
}

// Swapping empties lines_, so each line is handed out once.
std::vector<std::string> Autopilot::take_lines() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

std::string Autopilot::status() const {
    if (playing_ && !ended_ && goal_ < goals_.size()) {
        const Goal& g = goals_[goal_];
        return mission_name(g.mode + 1, g.index + 1) + ": " +
               seconds_text(rt_.time().time_exact() - started_at_) + ", " +
               std::to_string(match::kills() - kills_at_start_) + " kills, " +
               std::to_string(hits_) + " hits taken";
    }
    if (goal_ < goals_.size()) {
        const Goal& g = goals_[goal_];
        return "on the way to " + mission_name(g.mode + 1, g.index + 1);
    }
    return "done";
}

// The first mission of a mode is open from the start; a later one needs the mission before it
// recorded as cleared in the store.
bool Autopilot::unlocked(const Goal& g) const {
    return g.index == 0 ||
           progress::mission_cleared(rt_.store(), game_mode(g.mode).unlock_prefix, g.index - 1);
}

// A locked goal takes the rest of its mode with it, since each mission needs the one before. With
// missions 1-5 planned and mission 3 locked, 3-5 are reported and dropped, and the loop then tests
// the first goal of the next mode.
void Autopilot::skip_locked() {
    while (goal_ < goals_.size() && !unlocked(goals_[goal_])) {
        const Goal g = goals_[goal_];
        size_t end = goal_;
        while (end < goals_.size() && goals_[end].mode == g.mode) ++end;
        const Goal& last = goals_[end - 1];
        lines_.push_back("mode " + std::to_string(g.mode + 1) + ": mission " +
                         std::to_string(g.index + 1) + " is locked; missions " +
                         std::to_string(g.index + 1) + "-" + std::to_string(last.index + 1) +
                         " are left out");
        goal_ = end;
    }
}

// A negative last_press_ stands for no press yet. Unscaled time keeps the pace the same in slow
// motion and while the game is paused.
bool Autopilot::can_press_now() const {
    return last_press_ < 0 || rt_.time().unscaled_time() - last_press_ >= kPressPause;
}

// False means either too soon or no such button to press, so callers can try several calls in
// order of preference. A successful press also restarts the clock that wait_or_give_up() reads.
bool Autopilot::press(const ShownButtons& buttons, const ButtonCall& call) {
    if (!can_press_now() || !buttons.press(call)) return false;
    last_press_ = rt_.time().unscaled_time();
    idle_since_ = last_press_;
    return true;
}

void Autopilot::wait_or_give_up(const std::string& what) {
    if (rt_.time().unscaled_time() - idle_since_ < kGiveUpAfter) return;
    stuck_ = "stuck: no " + what + " could be pressed for " +
             std::to_string(static_cast<int>(kGiveUpAfter)) + " s";
    lines_.push_back(stuck_);
}

// The order of the checks matters: input must exist before anything can be released, and a covered
// screen is handled before the menu or mission can press anything. Branches that do not fight
// release the scripted input, so nothing stays held from an earlier call.
void Autopilot::drive() {
    Input* input = Input::of(rt_);
    if (!input) {
        if (stuck_.empty()) lines_.push_back(stuck_ = "stuck: the game has no input layer");
        return;
    }
    ScriptedInput& in = input->scripted();
    if (finished()) {
        Fighter::release(in);
        return;
    }
    // A covered screen (a phone held upright) is waited out, as a person would turn it first.
    if (const ScreenCover* cover = ScreenCover::of(rt_); cover && cover->shown()) {
        Fighter::release(in);
        // Time under the cover must not count towards giving up, so the idle clock is restarted on
        // each covered call.
        idle_since_ = rt_.time().unscaled_time();
        if (!under_cover_) lines_.push_back("waiting: " + cover->title());
        under_cover_ = true;
        return;
    }
    under_cover_ = false;
    GameManager* manager = active_game_manager(rt_);
    MainMenuController* controller = manager ? nullptr : active_menu(rt_);
    const Component* on_screen = manager ? static_cast<Component*>(manager) : controller;
    const ObjRef screen = on_screen ? on_screen->object().ref() : ObjRef{};
    // Screens are told apart by their object, so a new GameManager starts a fresh visit even if
    // the same mission is loaded again. The menu's progress flags belong to the old screen and are
    // dropped with it.
    if (screen != screen_) {
        screen_ = screen;
        idle_since_ = rt_.time().unscaled_time();
        mode_chosen_ = mission_chosen_ = starting_ = false;
        if (manager) begin_mission(*manager);
    }
    if (manager) {
        mission(*manager);
        return;
    }
    Fighter::release(in);
    if (controller)
        menu(*controller);
    else
        wait_or_give_up("button (waiting for the menu)");
}

// ---- the menu -------------------------------------------------------------------------------

void Autopilot::menu(MainMenuController& controller) {
    // Before its start the menu is not laid out yet: what shows may be about to go.
    if (goal_ >= goals_.size() || !controller.started() || !can_press_now() || starting_) {
        if (starting_) wait_or_give_up("button (waiting for the mission to load)");
        return;
    }
    const ShownButtons buttons(rt_);
    const Goal& g = goals_[goal_];
    const GameMode& mode = game_mode(g.mode);
    if (!progress::reward_collected(rt_.store()) && press(buttons, menu_call("ShopPanl", "day1")))
        return;
    if (press(buttons, menu_call("GunSelection_clciks", "cancel"))) return;
    // The buy it asked for, confirmed.
    if (press(buttons, menu_call("GunSelection_clciks", "buy"))) return;
    if (mission_chosen_ && choose_gun(controller, buttons)) return;
    const std::string level_handler = "Level" + std::to_string(g.mode + 1);
    if (mode_chosen_ && press(buttons, ButtonCall::with_number(kMenu, level_handler, g.index))) {
        mission_chosen_ = true;
        return;
    }
    if (!mode_chosen_ && press(buttons, menu_call("ButtonPress", mode.menu_button))) {
        mode_chosen_ = true;
        return;
    }
    for (const char* step : {"map", plan_.team ? "team" : "single", "Play"})
        if (press(buttons, menu_call("ButtonPress", step))) return;
    wait_or_give_up("menu button on the way to " + mission_name(g.mode + 1, g.index + 1));
}

// The next gun in the shop's order is bought as soon as the coins allow; otherwise the
// dearest gun owned is taken, the price being the shop's own measure of a gun.
bool Autopilot::choose_gun(MainMenuController& controller, const ShownButtons& buttons) {
    const Store& store = rt_.store();
    const int32_t coins = progress::coins(store);
    // Guns beyond the end of the price list get -1, which keeps them from being bought and ranks
    // them below priced guns.
    auto price = [&](int32_t g) {
        return g < static_cast<int32_t>(controller.GunsPrices.size())
                   ? controller.GunsPrices[static_cast<size_t>(g)]
                   : -1;  // not for sale
    };
    int32_t want = -1;
    bool buy = false;
    // Stops at the first gun not owned, whether or not it can be bought. With 400 coins, a next
    // gun at 500 and the one after at 300, nothing is bought, because the order is not skipped.
    for (int32_t g = 0; g <= controller.gunNo; ++g) {
        if (progress::gun_owned(store, g)) continue;
        if (price(g) >= 0 && price(g) <= coins) {
            want = g;
            buy = true;
        }
        break;
    }
    // The >= gives a tie to the later gun: owned guns priced 0, 500 and 500 yield the third.
    if (!buy)
        for (int32_t g = 0; g <= controller.gunNo; ++g)
            if (progress::gun_owned(store, g) && (want < 0 || price(g) >= price(want))) want = g;
    if (want < 0) want = 0;
    // Moves the display one gun per call, so going from gun 0 to gun 3 takes three presses. The
    // choice is worked out anew each time; after an unlock the next call sees the new balance and
    // may pick again.
    const int32_t on_show = match::selected_gun();
    const auto weapons = [](const char* arg) { return menu_call("GunSelection_clciks", arg); };
    if (on_show < want) return press(buttons, weapons("next"));
    if (on_show > want) return press(buttons, weapons("Back"));
    if (buy) return press(buttons, weapons("Unlock"));
    if (!press(buttons, weapons("Select"))) return false;
    // Keeps menu() from pressing anything more while the mission loads; drive() clears it when the
    // screen changes.
    starting_ = true;
    return true;
}

// ---- missions -------------------------------------------------------------------------------

void Autopilot::begin_mission(GameManager& manager) {
    ended_ = owe_next_ = next_pressed_ = false;
    fighter_.reset();
    playing_ = false;
    if (goal_ < goals_.size()) {
        const Goal& g = goals_[goal_];
        const GameMode& mode = game_mode(g.mode);
        // Only the planned mission counts as played. If another scene or mission has come up,
        // playing_ stays false and mission() heads back to the menu instead of fighting.
        playing_ = rt_.scene_index() == mode.scene && *mode.mission_counter == g.index;
        visit_ = g;
    }
    started_at_ = rt_.time().time_exact();
    started_unscaled_ = rt_.time().unscaled_time();
    // Kills, head shots and coins are running totals, so their values at the start are kept and
    // the report takes differences.
    kills_at_start_ = match::kills();
    headshots_at_start_ = match::head_kills();
    coins_at_start_ = progress::coins(rt_.store());
    hits_ = 0;
    const Image* bar = manager.img.get();
    power_ = bar ? bar->fill_amount() : 1.f;
}

void Autopilot::count_hits(const GameManager& manager) {
    const Image* bar = manager.img.get();
    if (!bar) return;
    const float now = bar->fill_amount();
    // Hits are read from how far the bar fell since the last call. If one hit took 0.1, a fall
    // from 0.8 to 0.6 would count as 2, with rounding absorbing float error. A rise counts nothing
    // but becomes the new level to measure from.
    if (now < power_)
        hits_ += static_cast<int32_t>(std::lround((power_ - now) / GameManager::kPowerPerHit));
    power_ = now;
}

void Autopilot::mission(GameManager& manager) {
    ScriptedInput& in = Input::of(rt_)->scripted();
    // Gathering the buttons walks the whole screen: most mission frames press none, so only
    // a frame about to press gathers them.
    std::optional<ShownButtons> shown_now;
    const auto buttons = [&]() -> const ShownButtons& {
        if (!shown_now) shown_now.emplace(rt_);
        return *shown_now;
    };
    if (!playing_) {
        Fighter::release(in);
        leave_mission(manager, buttons());
        return;
    }
    if (!ended_) {
        count_hits(manager);
        if (shown(manager.ClearLevel))
            finish_mission(Outcome::cleared);
        else if (shown(manager.FailedLevel))
            finish_mission(Outcome::failed);
        else if (rt_.time().time_exact() - started_at_ > plan_.mission_time_limit ||
                 rt_.time().unscaled_time() - started_unscaled_ >
                     kFrozenClockShare * plan_.mission_time_limit)
            finish_mission(Outcome::timeout);
    }
    if (ended_) {
        Fighter::release(in);
        if (owe_next_) {
            if (rt_.time().unscaled_time() - idle_since_ < kReadResults) return;
            if (press(buttons(), manager_call(game_mode(visit_.mode).next_button))) {
                owe_next_ = false;
                skip_locked();
                next_pressed_ = true;
            } else if (rt_.time().unscaled_time() - idle_since_ > kNextButtonWait) {
                lines_.push_back("the clear screen of " +
                                 mission_name(visit_.mode + 1, visit_.index + 1) +
                                 " offers no next button");
                owe_next_ = false;
                skip_locked();
                idle_since_ = rt_.time().unscaled_time();
            }
            return;
        }
        if (!next_pressed_) leave_mission(manager, buttons());
        return;
    }
    if (shown(manager.pause)) {
        Fighter::release(in);
        if (!press(buttons(), manager_call("resume"))) wait_or_give_up("resume button");
        return;
    }
    idle_since_ = rt_.time().unscaled_time();
    if (plan_.passive) {
        // Not firing means the gun's own automatic fire too: its toggle goes off.
        Fighter::release(in);
        if (match::auto_fire()) press(buttons(), manager_call("noauto"));
        return;
    }
    if (fighter_.final_shot_ready() &&
        press(buttons(), ButtonCall::without_arg(kManager, "Fire2"))) {
        Fighter::release(in);
        return;
    }
    fighter_.act(in);
}

void Autopilot::finish_mission(Outcome outcome) {
    MissionReport r;
    r.mode = visit_.mode + 1;
    r.mission = visit_.index + 1;
    r.outcome = outcome;
    r.seconds = rt_.time().time_exact() - started_at_;
    r.kills = match::kills() - kills_at_start_;
    r.headshots = match::head_kills() - headshots_at_start_;
    r.hits_taken = hits_;
    r.coins = progress::coins(rt_.store());
    r.coins_earned = r.coins - coins_at_start_;
    reports_.push_back(r);
    lines_.push_back(format_report(r));
    ended_ = true;
    idle_since_ = rt_.time().unscaled_time();
    // A mission is not replayed, whatever its outcome. After a failure or timeout, skip_locked()
    // goes on to the next mission if an earlier run had cleared this one, and otherwise drops the
    // rest of the mode.
    ++goal_;
    // A cleared mission unlocks the next one only once its next button is pressed.
    if (outcome == Outcome::cleared)
        owe_next_ = true;
    else
        skip_locked();
}

// The way back to the menu is the in-match weapons button, on the screen or on the pause
// panel; with the on-screen controls gone (the final shot hides them) the pause key opens
// that panel.
void Autopilot::leave_mission(GameManager& manager, const ShownButtons& buttons) {
    if (goal_ >= goals_.size()) return;
    if (press(buttons, manager_call("lodge"))) return;
    if (!shown(manager.pause)) {
        if (press(buttons, manager_call("pause"))) return;
        if (can_press_now() && !rt_.time().paused() && toggle_pause(rt_)) {
            last_press_ = idle_since_ = rt_.time().unscaled_time();
            return;
        }
    }
    wait_or_give_up("button leading back to the menu");
}

// ---- reports --------------------------------------------------------------------------------

std::string format_report(const MissionReport& r) {
    // Gives, for example, "mode 1 mission 3: cleared, 62.4 s, 12 kills, 4 head shots, 2 hits
    // taken, +150 coins (balance 900)".
    return mission_name(r.mode, r.mission) + ": " + to_string(r.outcome) + ", " +
           seconds_text(r.seconds) + ", " + std::to_string(r.kills) + " kills, " +
           std::to_string(r.headshots) + " head shots, " + std::to_string(r.hits_taken) +
           " hits taken, " + signed_text(r.coins_earned) + " coins (balance " +
           std::to_string(r.coins) + ")";
}

std::string format_summary(const std::vector<MissionReport>& reports) {
    int counts[3] = {0, 0, 0};
    int32_t kills = 0, heads = 0, hits = 0, earned = 0;
    double seconds = 0;
    for (const MissionReport& r : reports) {
        // Uses the outcome's number as an index, so cleared, failed and timeout must stay 0, 1 and
        // 2; a further outcome needs a larger array and its own text below.
        ++counts[static_cast<int>(r.outcome)];
        kills += r.kills;
        heads += r.headshots;
        hits += r.hits_taken;
        earned += r.coins_earned;
        seconds += r.seconds;
    }
    std::string s = "autopilot: " + std::to_string(reports.size()) +
                    " missions played: " + std::to_string(counts[0]) + " cleared, " +
                    std::to_string(counts[1]) + " failed, " + std::to_string(counts[2]) +
                    " timeout; " + std::to_string(kills) + " kills, " + std::to_string(heads) +
                    " head shots, " + std::to_string(hits) + " hits taken, " + signed_text(earned) +
                    " coins, " + seconds_text(seconds) + " of game time";
    // The balance is a level, not a gain, so it comes from the last report instead of being
    // summed; with no reports it is left out.
    if (!reports.empty()) s += "; balance " + std::to_string(reports.back().coins);
    return s;
}

AutopilotPlan autopilot_plan(const Options& opt) {
    AutopilotPlan plan;
    if (opt.mode) plan.modes = {*opt.mode};
    if (opt.missions) {
        plan.first_mission = opt.missions->first;
        plan.last_mission = opt.missions->second;
    }
    plan.team = opt.team;
    return plan;
}

}  // namespace sp::app
