// Cover spots beside placed boxes, and the table that keeps them per box.

#include "ai/cover_table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ai/ai_internal.h"
#include "core/runtime.h"
#include "platform/nav/navigation.h"

namespace sp {

using ai::flat_distance;
using ai::flat;

namespace {

// A spot counts as on the mesh where the nearest mesh point is no farther than this sideways.
constexpr float kOnMesh = 0.35f;

}  // namespace

void cover_beside(const BoxCollider& box, const CoverLayout& layout, const NavigationWorld& nav,
                  std::vector<CoverCandidate>& out) {
    auto on_mesh = [&](Vec3 p) -> std::optional<Vec3> {
        auto q = nav.nearest_point(p, 1.f);
        if (!q || flat_distance(*q, p) > kOnMesh) return std::nullopt;
        return q;
    };
    const GameObject& o = box.object();
    Vec3 lo, hi;
    box.world_bounds(lo, hi);
    const Vec3 centre = o.transform_point(box.center);
    const Vec3 ax = flat(o.transform_point(box.center + Vec3(box.size.x * 0.5f, 0, 0)) - centre);
    const Vec3 az = flat(o.transform_point(box.center + Vec3(0, 0, box.size.z * 0.5f)) - centre);
    const struct { Vec3 out, along; } faces[] = {{ax, az}, {-ax, az}, {az, ax}, {-az, ax}};
    for (const auto& f : faces) {
        const float depth = glm::length(f.out), half = glm::length(f.along);
        if (depth < 1e-3f || half < 1e-3f) continue;
        const Vec3 n = f.out / depth, t = f.along / half;
        const int count = std::max(1, static_cast<int>(2.f * half / layout.spacing + 0.5f));
        const float step = 2.f * half / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            Vec3 p = centre + f.out + t * (-half + (static_cast<float>(i) + 0.5f) * step) +
                     n * layout.offset;
            p.y = lo.y;
            auto ground = on_mesh(p);
            if (!ground) continue;
            // Too low to hide a crouching head, or not standing at the box's foot.
            if (hi.y - ground->y < layout.cover_height + 0.1f || ground->y > lo.y + 1.f) continue;
            CoverCandidate cand;
            cand.spot.position = *ground;
            cand.spot.normal = n;
            cand.spot.peek = *ground;
            // Standing up over low cover, then side-steps past the edges.
            if (hi.y - ground->y < layout.stand - 0.1f) cand.steps[cand.step_count++] = *ground;
            for (float sgn : {-1.f, 1.f})
                if (auto s = on_mesh(*ground + t * (sgn * layout.peek_step)))
                    cand.steps[cand.step_count++] = *s;
            out.push_back(cand);
        }
    }
}

CoverTable& CoverTable::of(Runtime& rt) { return ai::service_of<CoverTable>(rt); }

void CoverTable::append_beside(const BoxCollider& box, const CoverLayout& layout,
                               const NavigationWorld& nav, std::vector<CoverCandidate>& out) {
    std::vector<Entry>& entries = boxes_[box.order()];
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.layout == layout; });
    if (it == entries.end()) {
        entries.emplace_back().layout = layout;
        it = entries.end() - 1;
    }
    Entry& e = *it;
    const int mesh = nav.builds();
    const uint64_t stamp = box.object().placement_stamp();
    if (e.mesh != mesh || e.stamp != stamp || e.center != box.center || e.size != box.size) {
        e.mesh = mesh;
        e.stamp = stamp;
        e.center = box.center;
        e.size = box.size;
        e.spots.clear();
        cover_beside(box, layout, nav, e.spots);
        ++layouts_made_;
    }
    out.insert(out.end(), e.spots.begin(), e.spots.end());
}

}  // namespace sp
