#pragma once
// The built-in player. It plays the game as a person would, through the input layer's
// scripted source and the buttons shown on the screen: from the splash to the menu, through
// the mission selection and the weapons panel (buying the next gun when the coins allow and
// taking the best one owned), into each mission of its plan, where a Fighter aims, walks and
// shoots, and on through the final shot and the result screens. It reports every mission it
// played.
//
// Call drive() once before every frame; it decides from what the screen shows, so it picks
// up wherever the game is. A mission ends as cleared (the clear screen; its next button is
// pressed, which saves the unlock), failed (the failure screen) or timeout (no result within
// the time limit). After a failure or a timeout the plan goes on to the next mission of the
// mode only when that one is unlocked; otherwise the rest of the mode is left out.

#include <cstdint>
#include <string>
#include <vector>

#include "app/fighter.h"
#include "app/options.h"
#include "core/handle.h"
#include "core/runtime.h"

namespace sp {
class GameManager;
class MainMenuController;
}  // namespace sp

namespace sp::app {

class ShownButtons;
struct ButtonCall;

enum class Outcome { cleared, failed, timeout };
const char* to_string(Outcome o);

struct MissionReport {
    int mode = 1;     // 1 to 4
    int mission = 1;  // 1 to 15
    Outcome outcome = Outcome::timeout;
    double seconds = 0;  // game time from the mission's start to its result
    int32_t kills = 0, headshots = 0;
    int32_t hits_taken = 0;    // drops of the power bar
    int32_t coins_earned = 0;  // during the mission
    int32_t coins = 0;         // the balance at its end
};

struct AutopilotPlan {
    std::vector<int> modes{1, 2, 3, 4};  // 1 to 4, played in this order
    int first_mission = 1, last_mission = 15;
    double mission_time_limit = 240;  // game seconds
    bool team = false;  // team play: three allies fight beside it
    // Stands still and fires nothing in missions, the gun's automatic fire switched off (for
    // tests of losing); menus as usual.
    bool passive = false;
};

// What the command line (--mode, --missions, --team) asks the autopilot to play.
AutopilotPlan autopilot_plan(const Options& opt);

class Autopilot {
public:
    Autopilot(Runtime& rt, AutopilotPlan plan);

    // Looks at the screen and sets this frame's controls or presses one button.
    void drive();

    // The plan is done (every mission played or left out), or the autopilot is stuck.
    bool finished() const { return (goal_ >= goals_.size() && !owe_next_) || !stuck_.empty(); }
    // What kept the autopilot from going on (no button to press), empty when nothing did.
    const std::string& stuck() const { return stuck_; }
    const std::vector<MissionReport>& reports() const { return reports_; }
    // Report lines and notes (missions left out, being stuck) not taken yet, in order.
    std::vector<std::string> take_lines();
    // One line on what is going on now, for a terminal's status line.
    std::string status() const;

private:
    struct Goal {
        int mode;   // 0 to 3
        int index;  // mission index, 0 to 14
    };
    void menu(MainMenuController& controller);
    bool choose_gun(MainMenuController& controller, const ShownButtons& shown);
    void begin_mission(GameManager& manager);
    void count_hits(const GameManager& manager);
    void mission(GameManager& manager);
    void leave_mission(GameManager& manager, const ShownButtons& shown);
    void finish_mission(Outcome outcome);
    void skip_locked();
    bool unlocked(const Goal& g) const;
    bool can_press_now() const;
    bool press(const ShownButtons& shown, const ButtonCall& call);
    void wait_or_give_up(const std::string& what);

    Runtime& rt_;
    AutopilotPlan plan_;
    Fighter fighter_;
    std::vector<Goal> goals_;
    size_t goal_ = 0;
    std::vector<MissionReport> reports_;
    std::vector<std::string> lines_;
    std::string stuck_;

    // What is on the screen: a change of scene or controller starts a new visit.
    ObjRef screen_;
    double idle_since_ = 0;  // unscaled time of the last press or screen change
    bool under_cover_ = false;  // the screen is covered: waiting, said once
    double last_press_ = -1;
    // The menu visit: which steps toward the goal's mission are done.
    bool mode_chosen_ = false, mission_chosen_ = false;
    bool starting_ = false;  // Select is pressed: the mission is loading
    // The mission visit.
    Goal visit_{0, 0};       // the mission on the screen, when it is the one sought
    bool playing_ = false;   // it is the mission sought
    bool ended_ = false;     // its result is reported
    bool owe_next_ = false;  // cleared: its next button is still to be pressed
    bool next_pressed_ = false;
    double started_at_ = 0, started_unscaled_ = 0;
    int32_t kills_at_start_ = 0, headshots_at_start_ = 0, coins_at_start_ = 0;
    int32_t hits_ = 0;
    float power_ = 1.f;
};

std::string format_report(const MissionReport& r);
std::string format_summary(const std::vector<MissionReport>& reports);

}  // namespace sp::app
