// The level's cover table: the spots it keeps are the ones laid out beside each box, and they
// are laid out again when the box or the navigation mesh changes.

#include <gtest/gtest.h>

#include "ai/cover_table.h"
#include "ai_fixture.h"

namespace sp {
namespace {

using CoverTableTest = test::AiTest;

void expect_same(const std::vector<CoverCandidate>& got, const std::vector<CoverCandidate>& want,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].spot.position, want[i].spot.position) << what << " spot " << i;
        EXPECT_EQ(got[i].spot.normal, want[i].spot.normal) << what << " spot " << i;
        ASSERT_EQ(got[i].step_count, want[i].step_count) << what << " spot " << i;
        for (int s = 0; s < got[i].step_count; ++s)
            EXPECT_EQ(got[i].steps[s], want[i].steps[s]) << what << " spot " << i;
    }
}

std::vector<CoverCandidate> laid_out(const BoxCollider& box, const CoverLayout& layout,
                                     const NavigationWorld& nav) {
    std::vector<CoverCandidate> out;
    cover_beside(box, layout, nav, out);
    return out;
}

TEST_F(CoverTableTest, KeepsWhatEachBoxLaysOutForEachLayout) {
    floor();
    std::vector<GameObject*> boxes = {&block(0, 10, Vec3(3.f, 1.5f, 1.f), "crate"),
                                      &block(-8, 4, Vec3(2.f, 1.2f, 2.f), "low crate"),
                                      &block(8, 4, Vec3(4.f, 3.f, 1.f), "wall"),
                                      &block(0, -6, Vec3(3.f, 0.6f, 1.f), "step")};
    boxes[0]->set_euler_angles(Vec3(0, 30, 0));
    bake();
    const CoverLayout layouts[] = {{}, {0.4f, 0.8f, 1.f, 0.6f, 1.6f}, {0.6f, 1.5f, 0.8f, 0.9f, 1.2f}};
    CoverTable& table = CoverTable::of(rt());
    int spots = 0;
    for (int round = 0; round < 2; ++round)
        for (const CoverLayout& layout : layouts)
            for (GameObject* b : boxes) {
                const auto& box = *b->get_component<BoxCollider>();
                std::vector<CoverCandidate> kept;
                table.append_beside(box, layout, nav(), kept);
                expect_same(kept, laid_out(box, layout, nav()), b->name().c_str());
                spots += static_cast<int>(kept.size());
            }
    EXPECT_GT(spots, 0);
    EXPECT_EQ(table.layouts_made(), 12) << "each box and layout once; the second round is kept";
}

TEST_F(CoverTableTest, AFinderSeesTheSpotsOfEveryBoxInReachInOrder) {
    floor();
    block(0, 10, Vec3(3.f, 1.5f, 1.f), "crate");
    block(6, 12, Vec3(2.f, 1.5f, 2.f), "box");
    block(-6, 18, Vec3(1.f, 2.f, 3.f), "pillar");
    GameObject& s = soldier(Vec3(0, 0, 14));
    bake();
    const CoverLayout layout;  // the finder's and the soldier's defaults
    std::vector<CoverCandidate> direct;
    for (GameObject* g : rt().roots())
        if (auto* box = g->get_component<BoxCollider>(); box && !g->is_template())
            cover_beside(*box, layout, nav(), direct);
    const std::vector<CoverSpot> found = s.get_component<CoverFinder>()->candidate_spots();
    ASSERT_EQ(found.size(), direct.size());
    ASSERT_FALSE(found.empty());
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].position, direct[i].spot.position);
}

TEST_F(CoverTableTest, LaysOutAgainWhenTheBoxOrTheMeshChanges) {
    floor();
    GameObject& crate = block(0, 10, Vec3(3.f, 1.5f, 1.f), "crate");
    bake();
    const auto& box = *crate.get_component<BoxCollider>();
    CoverTable& table = CoverTable::of(rt());
    const CoverLayout layout;
    std::vector<CoverCandidate> first;
    table.append_beside(box, layout, nav(), first);
    ASSERT_FALSE(first.empty());
    struct Change {
        const char* name;
        std::function<void()> make;
        bool lays_out;
    };
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"the crate moved", [&] { crate.set_position(Vec3(3, 0.75f, 10)); }, true},
        {"the mesh was rebuilt", [&] { bake(); }, true},
        {"the crate turned", [&] { crate.set_euler_angles(Vec3(0, 45, 0)); }, true},
        {"the crate grew",
         [&] {
             crate.get_component<BoxCollider>()->size = Vec3(4.f, 1.5f, 1.f);
             crate.get_component<BoxCollider>()->refresh();
         },
         true},
    };
    for (const Change& c : changes) {
        c.make();
        const int before = table.layouts_made();
        std::vector<CoverCandidate> kept;
        table.append_beside(box, layout, nav(), kept);
        EXPECT_EQ(table.layouts_made() - before, c.lays_out ? 1 : 0) << c.name;
        expect_same(kept, laid_out(box, layout, nav()), c.name);
    }
}

}  // namespace
}  // namespace sp
