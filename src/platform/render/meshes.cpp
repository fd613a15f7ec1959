/*
 * Builds the unit shapes as indexed triangles with normals and texture coordinates. Flat faces
 * come from quads and discs, round ones from a profile of radius and height turned about y. The
 * helpers append to one MeshData and offset their indices by the vertices already there, so a
 * shape can be put together from several calls.
 */
#include "platform/render/meshes.h"

#include <cmath>

namespace sp {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSlices = 32;  // around the y axis
// Should stay even: a capsule's cap takes half of these rows.
constexpr int kStacks = 16;  // pole to pole of a sphere

// u and v are whole edges, not half ones, and the normal is u x v, so swapping them turns the face
// around.
void add_quad(MeshData& m, Vec3 centre, Vec3 u, Vec3 v) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    Vec3 n = glm::normalize(glm::cross(u, v));
    const Vec2 corners[] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
    for (Vec2 c : corners)
        m.vertices.push_back({centre + u * (c.x - 0.5f) + v * (c.y - 0.5f), n, c});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Rings of a surface of revolution about y: radius and height per row, with normals.
void add_lathe(MeshData& m, const std::vector<Vec2>& profile, const std::vector<Vec2>& normals) {
    // Both lists need the same length, and at least two rows, since the texture's v divides by
    // rows - 1.
    auto base = static_cast<uint32_t>(m.vertices.size());
    const int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
        // The seam is stored twice, with u = 0 and u = 1. Sharing those vertices would squeeze the
        // whole texture backwards into the last slice.
        for (int s = 0; s <= kSlices; ++s) {
            float a = 2.f * kPi * static_cast<float>(s) / kSlices;
            float c = std::cos(a), sn = std::sin(a);
            Vec3 p(profile[r].x * c, profile[r].y, profile[r].x * sn);
            Vec3 n(normals[r].x * c, normals[r].y, normals[r].x * sn);
            float len = glm::length(n);
            m.vertices.push_back({p, len > 0.f ? n / len : Vec3(0.f, normals[r].y, 0.f),
                                  Vec2(static_cast<float>(s) / kSlices,
                                       static_cast<float>(r) / static_cast<float>(rows - 1))});
        }
    }
    const uint32_t stride = kSlices + 1;
    for (int r = 0; r + 1 < rows; ++r) {
        for (uint32_t s = 0; s < kSlices; ++s) {
            // Rows are 33 vertices apart, so the first cell joins 0, 33, 1 and 1, 33, 34.
            uint32_t a = base + static_cast<uint32_t>(r) * stride + s, b = a + stride;
            for (uint32_t i : {a, b, a + 1, a + 1, b, b + 1}) m.indices.push_back(i);
        }
    }
}

// A disc at height y facing up (+1) or down (-1).
void add_disc(MeshData& m, float y, float radius, float facing) {
    // Up and down discs wind the same way and differ in their normals alone, which works because
    // the renderer draws with face culling off.
    auto centre = static_cast<uint32_t>(m.vertices.size());
    Vec3 n(0.f, facing, 0.f);
    m.vertices.push_back({Vec3(0.f, y, 0.f), n, Vec2(0.5f)});
    for (int s = 0; s <= kSlices; ++s) {
        float a = 2.f * kPi * static_cast<float>(s) / kSlices;
        m.vertices.push_back({Vec3(radius * std::cos(a), y, radius * std::sin(a)), n,
                              Vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a))});
    }
    for (uint32_t s = 0; s < kSlices; ++s)
        for (uint32_t i : {centre, centre + 1 + s, centre + 2 + s}) m.indices.push_back(i);
}

// Hemisphere rows from the equator (excluded when `skip_equator`) to a pole, shifted by dy.
void add_cap_rows(std::vector<Vec2>& profile, std::vector<Vec2>& normals, float radius, float dy,
                  bool top) {
    const int rows = kStacks / 2;
    for (int i = 0; i <= rows; ++i) {
        // The bottom cap runs from pole to equator and the top one from equator to pole, so the
        // two calls make one profile from south to north. With 8 rows, i = 0 gives k = 8 at the
        // bottom, which is the pole.
        int k = top ? i : rows - i;
        float a = 0.5f * kPi * static_cast<float>(k) / rows;  // 0 at the equator
        float sign = top ? 1.f : -1.f;
        profile.emplace_back(radius * std::cos(a), dy + sign * radius * std::sin(a));
        normals.emplace_back(std::cos(a), sign * std::sin(a));
    }
}

}  // namespace

MeshData build_mesh(MeshShape shape) {
    MeshData m;
    switch (shape) {
        case MeshShape::box: {
            const Vec3 x(1.f, 0.f, 0.f), y(0.f, 1.f, 0.f), z(0.f, 0.f, 1.f);
            // The edges are picked so that u x v points outward: here -z x y = +x.
            add_quad(m, x * 0.5f, -z, y);
            add_quad(m, -x * 0.5f, z, y);
            add_quad(m, y * 0.5f, x, -z);
            add_quad(m, -y * 0.5f, x, z);
            add_quad(m, z * 0.5f, x, y);
            add_quad(m, -z * 0.5f, -x, y);
            break;
        }
        case MeshShape::plane:
            add_quad(m, Vec3(0.f), Vec3(1.f, 0.f, 0.f), Vec3(0.f, 0.f, -1.f));
            break;
        case MeshShape::sphere: {
            std::vector<Vec2> profile, normals;
            for (int i = 0; i <= kStacks; ++i) {
                float a = kPi * static_cast<float>(i) / kStacks - 0.5f * kPi;  // south to north
                profile.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a));
                normals.emplace_back(std::cos(a), std::sin(a));
            }
            add_lathe(m, profile, normals);
            break;
        }
        case MeshShape::capsule: {
            std::vector<Vec2> profile, normals;
            // Both caps keep their equator row, at y = -0.5 and y = 0.5, and the band between
            // those rows is the straight side.
            add_cap_rows(profile, normals, 0.5f, -0.5f, false);
            add_cap_rows(profile, normals, 0.5f, 0.5f, true);
            add_lathe(m, profile, normals);
            break;
        }
        case MeshShape::cylinder:
            // The wall and the discs share no vertices, so the rim keeps a hard edge in the
            // lighting.
            add_lathe(m, {{0.5f, -1.f}, {0.5f, 1.f}}, {{1.f, 0.f}, {1.f, 0.f}});
            add_disc(m, 1.f, 0.5f, 1.f);
            add_disc(m, -1.f, 0.5f, -1.f);
            break;
    }
    return m;
}

}  // namespace sp
