// The level's triangles for the navigation mesh, read from the physics world's own shapes and
// placements, so soldiers walk where the physics lets a body stand.

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/nav/level_geometry.h"
#include "platform/physics/physics.h"

namespace sp::nav {

namespace {

// Anything farther out than 100 km is broken data, not a level.
constexpr float kMaxCoordinate = 1e5f;

// Also an agent switched off (a frozen soldier): it stands where it stopped and will walk or
// be removed again, so it is no wall to build the mesh around.
bool under_agent(const GameObject& g, const AgentObjects& agents) {
    for (const GameObject* o = &g; o; o = o->parent())
        if (agents.count(o) || o->get_component<NavAgent>()) return true;
    return false;
}

// The physics world's placed solid shapes, less those that walk with an agent.
std::vector<SolidShape> level_shapes(PhysicsWorld& physics, const AgentObjects& agents) {
    std::vector<SolidShape> shapes = physics.solid_shapes();
    std::erase_if(shapes,
                  [&](const SolidShape& s) { return under_agent(s.collider->object(), agents); });
    return shapes;
}

// Bullet's own vector arithmetic, spelled out, so the triangles keep the values they always had.
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
float length2(Vec3 v) { return glm::dot(v, v); }

// Appends one collider's triangles; rolls them back if the collider's data is unusable.
class Emitter {
public:
    Emitter(LevelGeometry& g, const Placement& place)
        : g_(g), place_(place), first_vert_(g.verts.size()), first_tri_(g.tris.size()) {}

    int vertex(Vec3 local) {
        const Vec3 w = place_.apply(local);
        g_.verts.insert(g_.verts.end(), {w.x, w.y, w.z});
        return g_.vertex_count() - 1;
    }
    int next_vertex() const { return g_.vertex_count(); }
    Vec3 at(int i) const { return Vec3(g_.verts[3 * i], g_.verts[3 * i + 1], g_.verts[3 * i + 2]); }

    // A triangle as given; degenerate ones (no area) are dropped.
    void triangle(int a, int b, int c) {
        const Vec3 n = glm::cross(at(b) - at(a), at(c) - at(a));
        if (!(length2(n) > 1e-12f)) return;
        g_.tris.insert(g_.tris.end(), {a, b, c});
    }
    // A face of a convex shape, wound so its normal points away from the shape's centre.
    void outward(int a, int b, int c, Vec3 centre) {
        const Vec3 n = glm::cross(at(b) - at(a), at(c) - at(a));
        const Vec3 mid = (at(a) + at(b) + at(c)) * (1.f / 3.f);
        if (glm::dot(n, mid - centre) < 0.f) std::swap(b, c);
        triangle(a, b, c);
    }

    bool finite() const {
        for (size_t i = first_vert_; i < g_.verts.size(); ++i)
            if (!(std::abs(g_.verts[i]) <= kMaxCoordinate)) return false;  // NaN fails too
        return true;
    }
    int triangles() const { return static_cast<int>((g_.tris.size() - first_tri_) / 3); }
    void mark_solid() { g_.solids.push_back({static_cast<int>(first_tri_ / 3), triangles()}); }
    void roll_back() {
        g_.verts.resize(first_vert_);
        g_.tris.resize(first_tri_);
    }

private:
    LevelGeometry& g_;
    Placement place_;
    size_t first_vert_, first_tri_;
};

void emit_box(Emitter& e, Vec3 h) {
    int v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = e.vertex(Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    const Vec3 centre = lerp(e.at(v[0]), e.at(v[7]), 0.5f);
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        e.outward(v[f[0]], v[f[1]], v[f[2]], centre);
        e.outward(v[f[0]], v[f[2]], v[f[3]], centre);
    }
}

// A coarse capsule (a sphere when `half_height` is 0) along local axis `up`: 12 sides, three
// bands per cap. Fine enough for a footprint and a walkable top.
void emit_capsule(Emitter& e, int up, float radius, float half_height) {
    constexpr int kSides = 12, kBands = 3;
    const int a1 = (up + 1) % 3, a2 = (up + 2) % 3;
    auto local = [&](float along, float ring, float angle) {
        Vec3 p(0.f);
        p[up] = along;
        p[a1] = ring * std::cos(angle);
        p[a2] = ring * std::sin(angle);
        return p;
    };
    // Rings from the bottom pole to the top pole; a pole is a ring of one vertex.
    std::vector<std::vector<int>> rings;
    for (int cap = 0; cap < 2; ++cap) {
        const float sign = cap == 0 ? -1.f : 1.f;
        for (int b = 0; b <= kBands; ++b) {
            // Bottom cap from its pole up to the equator, top cap from the equator up.
            const int k = cap == 0 ? kBands - b : b;
            const float lat = std::numbers::pi_v<float> / 2 * static_cast<float>(k) / kBands;
            const float ring = radius * std::cos(lat);
            const float along = sign * (half_height + radius * std::sin(lat));
            std::vector<int> r;
            if (k == kBands) {
                r.push_back(e.vertex(local(along, 0.f, 0.f)));
            } else {
                for (int s = 0; s < kSides; ++s)
                    r.push_back(
                        e.vertex(local(along, ring, 2 * std::numbers::pi_v<float> * s / kSides)));
            }
            rings.push_back(std::move(r));
        }
    }
    const Vec3 centre = lerp(e.at(rings.front()[0]), e.at(rings.back()[0]), 0.5f);
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        const auto& lo = rings[i];
        const auto& hi = rings[i + 1];
        for (int s = 0; s < kSides; ++s) {
            const int n = (s + 1) % kSides;
            if (lo.size() == 1) {
                e.outward(lo[0], hi[s], hi[n], centre);
            } else if (hi.size() == 1) {
                e.outward(lo[s], lo[n], hi[0], centre);
            } else {
                e.outward(lo[s], lo[n], hi[n], centre);
                e.outward(lo[s], hi[n], hi[s], centre);
            }
        }
    }
}

// Mesh triangles keep their winding: one facing down is a ceiling, not a floor. Returns
// whether every flat triangle faces down, which is a mesh wound the other way round.
bool emit_mesh(Emitter& e, const SolidShape& s) {
    const auto& v = s.mesh_vertices;
    const auto& t = s.mesh_indices;
    const int base = e.next_vertex();
    for (Vec3 p : v) e.vertex(p);
    int up = 0, down = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        bool inside = true;
        for (size_t k = i; k < i + 3; ++k)
            inside &= t[k] >= 0 && static_cast<size_t>(t[k]) < v.size();
        if (!inside) continue;
        const int a = base + t[i], b = base + t[i + 1], c = base + t[i + 2];
        const Vec3 n = glm::cross(e.at(b) - e.at(a), e.at(c) - e.at(a));
        const float len = glm::length(n);
        if (len > 0.f && n.y > 0.7f * len) ++up;
        if (len > 0.f && n.y < -0.7f * len) ++down;
        e.triangle(a, b, c);
    }
    return up == 0 && down > 0;
}

const char* shape_name(SolidShape::Kind kind) {
    switch (kind) {
        case SolidShape::Kind::box:
            return "box";
        case SolidShape::Kind::sphere:
            return "sphere";
        case SolidShape::Kind::capsule:
            return "capsule";
        case SolidShape::Kind::mesh:
            return "mesh";
    }
    return "";
}

uint64_t mix(uint64_t h, uint64_t v) {
    // splitmix64 finaliser over the running value
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return h;
}

uint64_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t shape_fingerprint(const SolidShape& s) {
    uint64_t h = mix(0, static_cast<uint64_t>(s.kind));
    switch (s.kind) {
        case SolidShape::Kind::box:
            return mix(mix(mix(h, bits(s.half_extents.x)), bits(s.half_extents.y)),
                       bits(s.half_extents.z));
        case SolidShape::Kind::sphere:
            return mix(h, bits(s.radius));
        case SolidShape::Kind::capsule:
            return mix(mix(mix(h, bits(s.radius)), bits(s.half_height)),
                       static_cast<uint64_t>(s.up_axis));
        case SolidShape::Kind::mesh:
            h = mix(mix(h, s.mesh_vertices.size()), s.mesh_indices.size());
            return mix(h, reinterpret_cast<uintptr_t>(s.mesh_vertices.data()));
    }
    return h;
}

}  // namespace

namespace {

template <class T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

}  // namespace

bool same_triangles(const LevelGeometry& a, const LevelGeometry& b) {
    return same_bytes(a.verts, b.verts) && same_bytes(a.tris, b.tris) &&
           same_bytes(a.solids, b.solids);
}

LevelGeometry collect_level_geometry(PhysicsWorld& physics, const AgentObjects& agents) {
    LevelGeometry g;
    for (const SolidShape& s : level_shapes(physics, agents)) {
        const char* name = shape_name(s.kind);
        const std::string& owner = s.collider->object().name();
        Emitter e(g, s.placement);
        switch (s.kind) {
            case SolidShape::Kind::box:
                emit_box(e, s.half_extents);
                break;
            case SolidShape::Kind::sphere:
                emit_capsule(e, 1, s.radius, 0.f);
                break;
            case SolidShape::Kind::capsule:
                emit_capsule(e, s.up_axis, s.radius, s.half_height);
                break;
            case SolidShape::Kind::mesh:
                if (emit_mesh(e, s))
                    log::warn("navigation: the mesh collider on \"", owner,
                              "\" has its flat triangles facing down (wound the other way "
                              "round), so nothing on it is walkable");
                break;
        }
        if (!e.finite()) {
            log::warn("navigation: the ", name, " collider on \"", owner,
                      "\" has a placement or size that is not a usable number; left out of the ",
                      "navigation mesh");
            e.roll_back();
            ++g.skipped;
        } else if (e.triangles() == 0) {
            log::warn("navigation: the ", name, " collider on \"", owner,
                      "\" has no size; left out of the navigation mesh");
            e.roll_back();
            ++g.skipped;
        } else {
            if (s.kind != SolidShape::Kind::mesh) e.mark_solid();
            ++g.colliders;
        }
    }
    return g;
}

void LevelWatch::gather(PhysicsWorld& physics, const AgentObjects& agents) {
    entries_.clear();
    for (const SolidShape& s : level_shapes(physics, agents)) {
        const Collider& c = *s.collider;
        // The offset from the object and the shape change only through refresh(), which takes
        // the collider out and back in.
        uint64_t h = mix(c.order(), shape_fingerprint(s));
        h = mix(mix(mix(h, bits(c.center.x)), bits(c.center.y)), bits(c.center.z));
        entries_.push_back({&c, h});
    }
}

uint64_t LevelWatch::signature() const {
    // A sum of per-collider hashes: the physics list's order changes as colliders come and go,
    // the set of colliders is what counts.
    uint64_t sum = 0;
    for (const Entry& e : entries_) sum += mix(e.fixed, e.collider->object().placement_stamp());
    return mix(sum, entries_.size());
}

}  // namespace sp::nav
