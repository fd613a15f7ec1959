#pragma once
// The mission-sized test level the benchmarks share: a 120 x 120 m floor in tiles, 60 boxes of
// cover at seeded places, and a quiet runtime for the soldiers that stand on it.

#include <cmath>
#include <optional>
#include <random>

#include "ai/register.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "runtime_fixture.h"

namespace sp::bench {

inline constexpr float kHalf = 60.f;  // half the level's width
inline constexpr int kCover = 60;

// A quiet headless runtime with physics and navigation for the soldiers' benchmarks; the
// navigation world is handed back in `nav`.
inline std::unique_ptr<Runtime> make_soldier_runtime(const std::filesystem::path& save_dir,
                                                     NavigationWorld*& nav) {
    log::set_min_level(LogLevel::warn);
    register_physics_components();
    register_nav_components();
    register_ai_components();
    RuntimeOptions o;
    o.save_dir = save_dir;
    o.seed = 5;
    auto rt = test::make_headless_runtime(o);
    rt->add_service(std::make_unique<PhysicsWorld>());
    nav = &rt->add_service(std::make_unique<NavigationWorld>());
    return rt;
}

// A placed box, turned by `yaw` degrees about the vertical.
inline void add_box(Runtime& rt, Vec3 p, Vec3 size, float yaw) {
    GameObject& g = rt.create_object("cover");
    g.set_active(false);
    g.set_position(p);
    g.set_euler_angles(Vec3(0, yaw, 0));
    g.add_component<BoxCollider>().size = size;
    g.set_active(true);
}

// The floor in square tiles of `tile` metres (a tile of the whole width is one box), then the
// cover boxes.
inline void build_level(Runtime& rt, std::mt19937& gen, float tile = 2 * kHalf) {
    for (float x = -kHalf + tile / 2; x < kHalf; x += tile)
        for (float z = -kHalf + tile / 2; z < kHalf; z += tile)
            add_box(rt, Vec3(x, -0.5f, z), Vec3(tile, 1, tile), 0.f);
    std::uniform_real_distribution<float> pos(-kHalf + 5, kHalf - 5), side(1.f, 4.f),
        high(1.f, 2.5f), yaw(0.f, 180.f);
    for (int i = 0; i < kCover; ++i) {
        const float h = high(gen);
        add_box(rt, Vec3(pos(gen), h / 2, pos(gen)), Vec3(side(gen), h, side(gen)), yaw(gen));
    }
}

// A walkable point on a ring 15 to 45 m from the centre, if the draw lands near the mesh.
inline std::optional<Vec3> ring_point(const NavigationWorld& nav, std::mt19937& gen) {
    std::uniform_real_distribution<float> ring(15.f, 45.f), around(0.f, 6.2832f);
    const float r = ring(gen), a = around(gen);
    return nav.nearest_point(Vec3(r * std::cos(a), 0, r * std::sin(a)), 4.f);
}

}  // namespace sp::bench
