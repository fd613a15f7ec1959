#pragma once
// The cover spots of a level, worked out once per box and shared by every soldier: a spot
// costs a few navigation mesh look-ups, and every soldier near a box would otherwise make
// them again each time it moved on.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/math.h"
#include "core/service.h"

namespace sp {

class BoxCollider;
class NavigationWorld;
class Runtime;

// A place to hide, just outside a face of a placed box, on the navigation mesh.
struct CoverSpot {
    Vec3 position{0.f};  // where to crouch
    Vec3 peek{0.f};      // where to stand to shoot (a side-step, or the spot over low cover)
    Vec3 normal{0.f};    // out of the box face
    float score = 0.f;   // lower is better
    bool can_peek = false;
};

// A spot beside a box before it is weighed against a threat: where it could peek from.
struct CoverCandidate {
    CoverSpot spot;
    Vec3 steps[3];  // where to stand to peek, best first
    int step_count = 0;
};

// How a soldier lays out spots (its CoverFinder's settings and its standing eye height).
struct CoverLayout {
    float offset = 0.6f;
    float spacing = 1.5f;
    float cover_height = 1.0f;
    float peek_step = 0.9f;
    float stand = 1.6f;
    bool operator==(const CoverLayout&) const = default;
};

// The candidates beside the faces of `box` on `nav`'s mesh, appended to `out`, face by face
// and along each face in turn.
void cover_beside(const BoxCollider& box, const CoverLayout& layout, const NavigationWorld& nav,
                  std::vector<CoverCandidate>& out);

// The runtime's table: each box's candidates, kept until the box moves or changes, or the
// navigation mesh is rebuilt, and dropped with the scene.
class CoverTable final : public Service {
public:
    // The runtime's table, made on first use.
    static CoverTable& of(Runtime& rt);

    // What cover_beside(box, layout, nav, out) would append, from the table.
    void append_beside(const BoxCollider& box, const CoverLayout& layout,
                       const NavigationWorld& nav, std::vector<CoverCandidate>& out);
    // Boxes whose candidates were worked out (again) rather than taken from the table.
    int layouts_made() const { return layouts_made_; }

    void scene_unloading(Runtime&) override { boxes_.clear(); }

private:
    struct Entry {
        CoverLayout layout;
        int mesh = -1;        // the mesh build they were laid on
        uint64_t stamp = 0;   // the box's placement then
        Vec3 center{0.f}, size{0.f};
        std::vector<CoverCandidate> spots;
    };
    // By the collider's creation order (never reused), one entry per layout asked for.
    std::unordered_map<uint64_t, std::vector<Entry>> boxes_;
    int layouts_made_ = 0;
};

}  // namespace sp
