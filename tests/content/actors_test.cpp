// What keeps the shipped missions alive around the fight: every spawner of a mission scene
// spawns, and every supply drop comes down and hovers on its thrusters instead of crashing.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "actors/bot.h"
#include "actors/spawners.h"
#include "content_fixture.h"
#include "platform/physics/physics.h"

namespace sp::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct MissionCase {
    int mode;     // 0 to 3
    int mission;  // 0 to 14
};

void PrintTo(const MissionCase& c, std::ostream* os) {
    *os << "mode " << c.mode + 1 << " mission " << c.mission + 1;
}

std::string case_name(const ::testing::TestParamInfo<MissionCase>& info) {
    return "Mode" + std::to_string(info.param.mode + 1) + "Mission" +
           std::to_string(info.param.mission + 1);
}

// ---- Spawners -------------------------------------------------------------------------

class ShippedSpawners : public ::testing::TestWithParam<MissionCase> {};

// Within three of its longest pauses a spawner that starts below its count has spawned three
// copies (or its whole count): the first at once, each next one at most a pause later. What
// it counts is the template's tag, so the mission's other objects must not carry that tag.
TEST_P(ShippedSpawners, EachSpawnsWithinAFewOfItsIntervals) {
    constexpr int kIntervals = 3;
    const MissionCase c = GetParam();
    ShippedContent game;
    game.start_mission(c.mode, c.mission);
    const std::vector<Spawner*> spawners = game.active_components<Spawner>();
    ASSERT_FALSE(spawners.empty()) << "the scene's spawners";

    std::vector<size_t> before;
    float longest = 0.f;
    for (const Spawner* s : spawners) {
        before.push_back(s->object().children().size());
        longest = std::max(longest, s->maxInterval);
    }
    game.rt().run_seconds(kIntervals * longest + 2 * kFrame, kFrame);

    for (size_t i = 0; i < spawners.size(); ++i) {
        const Spawner& s = *spawners[i];
        const std::string& tag = s.spawnTemplate.get()->tag();
        const size_t spawned = s.object().children().size() - before[i];
        EXPECT_GE(spawned, static_cast<size_t>(std::min(kIntervals, s.maxAmount)))
            << "spawner \"" << s.object().name() << "\" counts tag \"" << tag
            << "\": " << game.rt().count_with_tag(tag) << " active objects carry it, its count is "
            << s.maxAmount;
    }
}

std::vector<MissionCase> first_and_last_missions() {
    std::vector<MissionCase> out;
    for (int mode = 0; mode < kModeCount; ++mode)
        for (int mission : {0, kMissionsPerMode - 1}) out.push_back({mode, mission});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedSpawners, ::testing::ValuesIn(first_and_last_missions()),
                         case_name);

// ---- Supply drops ---------------------------------------------------------------------

constexpr double kDropSeconds = 20.0;  // from the drop height to a settled hover
constexpr float kClearance = 0.2f;     // least room between a thruster and what lies below
constexpr float kSettledSpeed = 0.3f;  // metres per second, when it hovers
constexpr float kUpright = 0.85f;      // least cosine of its tilt: within about 30 degrees

// Distance from a thruster down to whatever lies under it, or a long way when nothing does.
float room_below(const GameObject& thruster) {
    const RayHit hit = physics::raycast(thruster.position(), -thruster.up(), 1000.f);
    return hit ? hit.distance : 1000.f;
}

struct DropFlight {
    float least_room = 1000.f;  // over the whole flight, over all thrusters
    float final_room = 1000.f;  // at the end, the least of the thrusters
    float final_speed = 0.f;
    float least_upright = 1.f;  // the least cosine of the tilt over the flight
};

DropFlight fly(Runtime& rt, const Bot& bot) {
    const Rigidbody& body = *bot.get_component<Rigidbody>();
    DropFlight f;
    const auto frames = static_cast<int>(kDropSeconds / kFrame);
    for (int i = 0; i < frames; ++i) {
        rt.step_frame(kFrame);
        f.final_room = 1000.f;
        for (const ObjRef& t : bot.thrusters) f.final_room = std::min(f.final_room, room_below(*t));
        f.least_room = std::min(f.least_room, f.final_room);
        f.least_upright = std::min(f.least_upright, glm::dot(bot.object().up(), kUp));
    }
    f.final_speed = glm::length(body.velocity());
    return f;
}

class ShippedSupplyDrops : public ::testing::TestWithParam<int> {};

// Every supply drop of the mode's missions falls, slows under its parachute, and then floats
// on its thrusters: it stays upright, never touches what lies below it (the ground, or cover
// under part of it) and ends at rest within their reach.
TEST_P(ShippedSupplyDrops, HoverAboveTheGroundOnTheirThrusters) {
    const int mode = GetParam();
    int drops = 0;
    for (int mission = 0; mission < kMissionsPerMode; ++mission) {
        ShippedContent game;
        game.start_mission(mode, mission);
        for (const Bot* bot : game.active_components<Bot>()) {
            ++drops;
            SCOPED_TRACE("mission " + std::to_string(mission + 1) + ", \"" + bot->object().name() +
                         "\"");
            ASSERT_FALSE(bot->thrusters.empty());
            const DropFlight f = fly(game.rt(), *bot);
            EXPECT_GT(f.least_upright, kUpright) << "it tipped over";
            EXPECT_GT(f.least_room, kClearance) << "it came down onto what lies below";
            EXPECT_LT(f.final_room, bot->thrusterDistance) << "its thrusters carry it";
            EXPECT_LT(f.final_speed, kSettledSpeed) << "it hovers";
        }
    }
    EXPECT_GT(drops, 0) << "the mode's supply drops";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedSupplyDrops, ::testing::Range(0, kModeCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Mode" + std::to_string(info.param + 1);
                         });

}  // namespace
}  // namespace sp::test
