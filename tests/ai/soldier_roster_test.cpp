// The soldiers' roster answers as a look at every soldier would: taken spots and opponents,
// while soldiers fight, move, freeze, leave and arrive.

#include <gtest/gtest.h>

#include <random>

#include "ai/ai_internal.h"
#include "ai/freeze.h"
#include "ai/soldier_roster.h"
#include "ai_fixture.h"

namespace sp {
namespace {

class SoldierRosterTest : public test::AiTest {
protected:
    // A fight under way: a player among boxes and soldiers around it, some in cover.
    void fight() {
        floor(120.f);
        player(Vec3(0.f));
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> at(-30.f, 30.f);
        for (int i = 0; i < 20; ++i) block(at(gen), at(gen), Vec3(2.5f, 1.5f, 1.f));
        for (int i = 0; i < 40; ++i) {
            const Vec3 feet(at(gen), 0, at(gen));
            soldiers_.push_back(&soldier(feet, i % 6 == 0 ? Side::ally : Side::enemy));
        }
        bake();
        run(4.0);
    }

    // Taken as it was before the roster: every soldier looked at.
    static bool taken_by_any(Vec3 spot, const SoldierBehaviour* self, float radius) {
        auto flat = [](Vec3 a, Vec3 b) {
            const float dx = a.x - b.x, dz = a.z - b.z;
            return std::sqrt(dx * dx + dz * dz);
        };
        for (const SoldierBehaviour* s : Runtime::current()->active<SoldierBehaviour>()) {
            if (s == self) continue;
            if (s->cover() && flat(s->cover()->position, spot) < radius) return true;
            if (flat(s->object().position(), spot) < radius * 0.6f) return true;
        }
        return false;
    }

    // Compares many spots near the soldiers and their cover; returns how many were taken.
    int compare_taken(const char* when) {
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> off(-2.5f, 2.5f);
        const float radii[] = {1.2f, 0.84f, 0.5f, 3.f, 0.f, -1.f};
        int taken = 0;
        for (GameObject* g : soldiers_) {
            const auto* self = g->get_component<SoldierBehaviour>();
            const Vec3 around = self->cover() ? self->cover()->position : g->position();
            for (int i = 0; i < 40; ++i) {
                const Vec3 spot = around + Vec3(off(gen), 0, off(gen));
                for (float r : radii)
                    for (const SoldierBehaviour* asker : {self, (const SoldierBehaviour*)nullptr}) {
                        const bool want = taken_by_any(spot, asker, r);
                        EXPECT_EQ(ai::spot_taken(spot, asker, r), want)
                            << when << ": (" << spot.x << ", " << spot.z << ") r " << r;
                        taken += want;
                    }
            }
        }
        return taken;
    }

    void compare_opponents(const char* when) {
        for (Side side : {Side::enemy, Side::ally}) {
            std::vector<SoldierBehaviour*> want;
            for (SoldierBehaviour* s : rt().active<SoldierBehaviour>())
                if (s->side != side) want.push_back(s);
            EXPECT_EQ(ai::SoldierRoster::of(rt()).opponents_of(side), want) << when;
        }
    }

    std::vector<GameObject*> soldiers_;
};

TEST_F(SoldierRosterTest, TakenSpotsAreThoseAnySoldierHoldsOrStandsOn) {
    fight();
    int in_cover = 0;
    for (GameObject* g : soldiers_) in_cover += g->get_component<SoldierBehaviour>()->cover() ? 1 : 0;
    // Enough of them for the roster to sort both kinds of mark into its grid.
    ASSERT_GE(in_cover, 16) << "the fight puts many in cover";
    EXPECT_GT(compare_taken("fighting"), 0);

    // Changes within one step, between two questions: the answers follow at once.
    soldiers_[1]->set_position(soldiers_[2]->position() + Vec3(0.5f, 0, 0));
    compare_taken("a soldier moved");
    freeze_soldier(*soldiers_[3]);
    compare_taken("a soldier frozen");
    soldiers_[4]->set_active(false);
    compare_taken("a soldier put away");
    soldiers_[3]->set_active(false);
    compare_taken("the frozen soldier put away");
    soldiers_.push_back(&soldier(soldiers_[5]->position() + Vec3(0, 0, 0.4f)));
    compare_taken("a soldier arrived");
    run(1.0);
    compare_taken("a second on");
}

TEST_F(SoldierRosterTest, OpponentsAreTheOtherSideInTheRuntimesOrder) {
    fight();
    compare_opponents("fighting");
    soldiers_[0]->set_active(false);
    compare_opponents("an ally put away");
    soldier(Vec3(5, 0, 5), Side::ally, "late ally");
    compare_opponents("an ally arrived");
    soldiers_[0]->set_active(true);
    compare_opponents("the ally back");
    run(0.5);
    compare_opponents("half a second on");
}

}  // namespace
}  // namespace sp
