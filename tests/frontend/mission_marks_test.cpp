// The mission grid's marks: CLEARED on cleared missions and a frame round the next to play,
// set each time the grid shows.

#include "frontend/mission_marks.h"

#include <gtest/gtest.h>

#include "frontend/register.h"
#include "match/progress.h"
#include "match/records.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class MissionMarksTest : public test::RuntimeTest {
protected:
    MissionMarksTest() { register_frontend_components(); }

    // Mode `mode`'s grid, hidden until shown.
    MissionMarks& grid(int32_t mode) {
        grid_ = &rt().create_object("Map");
        grid_->set_active(false);
        auto& marks = grid_->add_component<MissionMarks>();
        marks.mode = mode;
        for (int k = 0; k < kMissionsPerMode; ++k) {
            cleared_.push_back(&rt().create_object("Cleared", grid_));
            next_.push_back(&rt().create_object("Next", grid_));
            cleared_.back()->set_active(false);
            next_.back()->set_active(false);
            marks.cleared.push_back(cleared_.back());
            marks.next.push_back(next_.back());
        }
        return marks;
    }
    void clear(int32_t mode, int32_t mission) {
        rt().store().write(progress::indexed_key(game_mode(mode - 1).unlock_prefix, mission), 1);
    }
    // Which missions show each mark.
    std::vector<int> shown(const std::vector<GameObject*>& marks) const {
        std::vector<int> out;
        for (size_t k = 0; k < marks.size(); ++k)
            if (marks[k]->active_self()) out.push_back(static_cast<int>(k));
        return out;
    }

    GameObject* grid_ = nullptr;
    std::vector<GameObject*> cleared_, next_;
};

TEST_F(MissionMarksTest, ANewPlayerSeesTheFirstMissionFramedAndNothingCleared) {
    grid(1);
    grid_->set_active(true);
    EXPECT_EQ(shown(cleared_), std::vector<int>{});
    EXPECT_EQ(shown(next_), std::vector<int>{0});
}

TEST_F(MissionMarksTest, ClearedMissionsAreMarkedAndTheNextIsFramedEachTimeTheGridShows) {
    grid(2);
    clear(2, 0);
    clear(2, 1);
    clear(1, 2);  // another mode's progress does not count here
    grid_->set_active(true);
    EXPECT_EQ(shown(cleared_), (std::vector<int>{0, 1}));
    EXPECT_EQ(shown(next_), std::vector<int>{2});
    // Cleared one more while away: the grid shows it when it comes back.
    grid_->set_active(false);
    clear(2, 2);
    grid_->set_active(true);
    EXPECT_EQ(shown(cleared_), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(shown(next_), std::vector<int>{3});
}

TEST_F(MissionMarksTest, WithEveryMissionClearedNoneIsFramed) {
    MissionMarks& marks = grid(4);
    for (int32_t k = 0; k < kMissionsPerMode; ++k) clear(4, k);
    grid_->set_active(true);
    EXPECT_EQ(shown(cleared_).size(), static_cast<size_t>(kMissionsPerMode));
    EXPECT_EQ(shown(next_), std::vector<int>{});
    EXPECT_EQ(marks.next_mission(), -1);
}

}  // namespace
}  // namespace sp
