// Closed-form rays against box, sphere and capsule: tables of hits, misses, grazes and limits,
// then random rays checked against each shape's distance function.

#include "platform/physics/ray_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sp {
namespace {

using glm::dvec3;

// The fixed tables pin down exact distances and outward normals for chosen rays, and the random
// test checks the same functions against separately written signed distances. In the tables,
// expect_case compares the optional RayEntry a ray function returns with one Case row. The capsule
// table is written once for the y axis and turned onto x and z by onto_axis. In the random test
// each Shape pairs a ray function with a distance function, so one loop serves box, sphere and
// capsules. Each part expects a ray that starts inside a solid or on its surface to report no hit.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Rows offset by this much sit just either side of a rim or edge. It is far wider than the
// rounding of doubles at the coordinates used here, up to 1000, so the expected answer stays
// clear-cut.
constexpr double kEdge = 1e-5;  // how close to an edge a ray still tells hit from miss

// One table row. The distance and normal are compared on a hit and ignored on a miss, so rows for
// misses may leave them out or fill them with zeros merely to get to the reach.
struct Case {
    const char* what;
    // The direction is expected to have length 1, or to be zero in the rows that test for no
    // direction; otherwise the distance would not be in world units.
    dvec3 origin, dir;
    bool hits;
    double distance = 0.0;
    dvec3 normal{0.0};
    // Unlimited unless a row says otherwise, so a miss in such a row comes from the geometry and
    // not from the ray being too short.
    double reach = kInf;
};

dvec3 unit(double x, double y, double z) { return glm::normalize(dvec3(x, y, z)); }

void expect_case(const Case& c, const std::optional<RayEntry>& hit, const std::string& where) {
    // The rows share the assertions below, so the trace is what tells which row failed.
    SCOPED_TRACE(where + c.what);
    // A fatal failure leaves this function but not the caller's loop, so later rows are still
    // checked. It also keeps the code below from reading a hit that a row did not expect.
    ASSERT_EQ(hit.has_value(), c.hits);
    if (!hit) return;
    EXPECT_NEAR(hit->distance, c.distance, 1e-9);
    EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-9);
    EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-9);
    EXPECT_NEAR(hit->normal.z, c.normal.z, 1e-9);
}

// ---- box ---------------------------------------------------------------------------------

TEST(RayShapesTest, Box) {
    const dvec3 half(1, 2, 3);  // unequal, so a mixed-up axis shows
    // The length of the direction (4, 1, 0) before scaling. From x = -4 to the face at -1 is 3
    // units, and each unit of x costs slant / 4 of ray, which gives 3 * slant / 4; y is then 0.75,
    // well within 2.
    const double slant = std::sqrt(17.0);
    // The rows also fix the rules at the boundary: a ray sliding in a face plane from outside
    // hits, yet one starting on the surface does not, whichever way it points. A reach that ends
    // exactly on the face still counts. The slanted miss passes x = -1 at y = 6, already beyond
    // the half height of 2.
    const Case cases[] = {
        {"-x face", {-5, 0.5, 0.5}, {1, 0, 0}, true, 4, {-1, 0, 0}},
        {"+x face", {5, 0, 0}, {-1, 0, 0}, true, 4, {1, 0, 0}},
        {"-y face", {0, -10, 0}, {0, 1, 0}, true, 8, {0, -1, 0}},
        {"+y face", {0.5, 7, -1}, {0, -1, 0}, true, 5, {0, 1, 0}},
        {"-z face", {0, 0, -4}, {0, 0, 1}, true, 1, {0, 0, -1}},
        {"+z face", {0, 1, 10}, {0, 0, -1}, true, 7, {0, 0, 1}},
        {"slanted onto -x", {-4, 0, 0}, unit(4, 1, 0), true, 3 * slant / 4, {-1, 0, 0}},
        {"slanted onto +y", {0, 6, 0}, unit(0, -4, 1), true, slant, {0, 1, 0}},
        {"just inside a y edge", {-5, 2 - kEdge, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
        {"just outside a y edge", {-5, 2 + kEdge, 0}, {1, 0, 0}, false},
        {"just inside a z edge", {0, -5, -3 + kEdge}, {0, 1, 0}, true, 3, {0, -1, 0}},
        {"just outside a z edge", {0, -5, -3 - kEdge}, {0, 1, 0}, false},
        {"just inside a corner", {1 - kEdge, 2 - kEdge, -10}, {0, 0, 1}, true, 7, {0, 0, -1}},
        {"just outside a corner", {1 + kEdge, 2 - kEdge, -10}, {0, 0, 1}, false},
        {"along a face", {-5, 2, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
        {"along an edge", {-5, 2, 3}, {1, 0, 0}, true, 4, {-1, 0, 0}},
        {"parallel to the y faces, above", {-5, 2.5, 0}, {1, 0, 0}, false},
        {"parallel to the x faces, beside", {-1.5, -5, 0}, {0, 1, 0}, false},
        {"slanted past a corner", {-4, 0, 0}, unit(1, 2, 0), false},
        {"behind", {5, 0, 0}, {1, 0, 0}, false},
        {"from the centre", {0, 0, 0}, {0, 0, 1}, false},
        {"from inside, off centre", {0.5, 1, 2}, unit(1, 1, 1), false},
        {"from a face, inward", {-1, 0, 0}, {1, 0, 0}, false},
        {"from a face, outward", {-1, 0, 0}, {-1, 0, 0}, false},
        {"from a face, along it", {-1, 0, 0}, {0, 1, 0}, false},
        {"from a corner, inward", {1, 2, 3}, unit(-1, -1, -1), false},
        {"reach ends on the face", {-5, 0, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}, 4.0},
        {"reach ends short of it", {-5, 0, 0}, {1, 0, 0}, false, 0, {}, 4.0 - kEdge},
        {"zero reach", {-1 - kEdge, 0, 0}, {1, 0, 0}, false, 0, {}, 0.0},
        {"no direction", {-5, 0, 0}, {0, 0, 0}, false},
        {"far and long", {-1000, 2 - kEdge, 3 - kEdge}, {1, 0, 0}, true, 999, {-1, 0, 0}},
    };
    for (const Case& c : cases) expect_case(c, ray_box(c.origin, c.dir, c.reach, half), "box: ");
}

TEST(RayShapesTest, FlatBoxIsHitOnEitherSide) {
    // With no thickness, the ray enters and leaves the y extent at the same distance, 3. Entry
    // equal to exit must therefore count as a hit, and the normal must still follow the side the
    // ray came from.
    const dvec3 plate(2, 0, 2);
    expect_case({"from above", {0, 3, 0}, {0, -1, 0}, true, 3, {0, 1, 0}},
                ray_box(dvec3(0, 3, 0), dvec3(0, -1, 0), kInf, plate), "plate: ");
    // Off centre in x and z as well, so the hit does not depend on the ray passing through the
    // middle of the plate.
    expect_case({"from below", {1, -3, 1}, {0, 1, 0}, true, 3, {0, -1, 0}},
                ray_box(dvec3(1, -3, 1), dvec3(0, 1, 0), kInf, plate), "plate: ");
}

// ---- sphere ------------------------------------------------------------------------------

TEST(RayShapesTest, Sphere) {
    const double r = 1.5;
    // At this offset half the chord is sqrt(1.5² - inner²), about 0.0055. From 1000 away,
    // subtracting squares near a million rounds by about 1e-10, which over so short a chord shifts
    // the distance by about 1e-8, more than the 1e-9 allowed. The far row thus catches a formula
    // that loses precision with distance.
    const double inner = 1.5 - kEdge;
    // The expected values come from the right triangle of radius, offset and half chord. For the
    // off-centre row, sqrt(1.5² - 0.9²) is 1.2, so the distance is 5 - 1.2 = 3.8 and the normal is
    // (-1.2, 0.9, 0) / 1.5 = (-0.8, 0.6, 0). A grazing ray has a half chord of zero and still
    // hits.
    const Case cases[] = {
        {"along x", {-5, 0, 0}, {1, 0, 0}, true, 3.5, {-1, 0, 0}},
        {"along y", {0, 5, 0}, {0, -1, 0}, true, 3.5, {0, 1, 0}},
        {"along z", {0, 0, -5}, {0, 0, 1}, true, 3.5, {0, 0, -1}},
        {"slanted at the centre", {3, 4, 0}, unit(-3, -4, 0), true, 3.5, {0.6, 0.8, 0}},
        {"off centre", {-5, 0.9, 0}, {1, 0, 0}, true, 3.8, {-0.8, 0.6, 0}},
        {"grazing", {-5, 1.5, 0}, {1, 0, 0}, true, 5, {0, 1, 0}},
        {"just inside the rim",
         {-5, 0, inner},
         {1, 0, 0},
         true,
         5 - std::sqrt(r * r - inner * inner),
         {-std::sqrt(r * r - inner * inner) / r, 0, inner / r}},
        {"just outside the rim", {-5, 0, 1.5 + kEdge}, {1, 0, 0}, false},
        {"far, just inside the rim",
         {0, -1000, inner},
         {0, 1, 0},
         true,
         1000 - std::sqrt(r * r - inner * inner),
         {0, -std::sqrt(r * r - inner * inner) / r, inner / r}},
        {"far, just outside the rim", {0, -1000, 1.5 + kEdge}, {0, 1, 0}, false},
        {"past", {-5, 2, 0}, {1, 0, 0}, false},
        {"behind", {5, 0, 0}, {1, 0, 0}, false},
        {"from the centre", {0, 0, 0}, {1, 0, 0}, false},
        {"from inside", {0.5, 0.5, 0.5}, {-1, 0, 0}, false},
        {"from the surface, inward", {0, 0, 1.5}, {0, 0, -1}, false},
        {"from the surface, outward", {0, 0, 1.5}, {0, 0, 1}, false},
        {"from the surface, tangent", {0, 0, 1.5}, {1, 0, 0}, false},
        {"reach ends on the surface", {-5, 0, 0}, {1, 0, 0}, true, 3.5, {-1, 0, 0}, 3.5},
        {"reach ends short of it", {-5, 0, 0}, {1, 0, 0}, false, 0, {}, 3.5 - kEdge},
        {"zero reach", {-1.5 - kEdge, 0, 0}, {1, 0, 0}, false, 0, {}, 0.0},
        {"no direction", {-5, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) expect_case(c, ray_sphere(c.origin, c.dir, c.reach, r), "sphere: ");
    // The ray runs straight through the centre, so the zero radius alone has to rule out the hit.
    EXPECT_FALSE(ray_sphere(dvec3(-5, 0, 0), dvec3(1, 0, 0), kInf, 0.0)) << "a point is no solid";
}

// ---- capsule -----------------------------------------------------------------------------

// Cases are written for a capsule along y; along x or z the same rays with y swapped for that
// axis must give the same answers, swapped likewise.
dvec3 onto_axis(dvec3 v, int axis) {
    // Swapping two coordinates keeps lengths and angles, so the expected distance needs no change.
    // For axis 0, (-5, 1.3, 0) becomes (1.3, -5, 0); for axis 1 the swap is with itself and the
    // vector stays as it was.
    std::swap(v[1], v[axis]);
    return v;
}

TEST(RayShapesTest, CapsuleAlongEachAxis) {
    const double r = 0.5, h = 1.0;  // from -1.5 to 1.5 on its axis, caps included
    const double s2 = std::sqrt(2.0);
    const double inner = r - kEdge;
    // Half the chord at the offset inner, about 0.0032: the entry lies this far before the point
    // where the ray passes closest to the axis.
    const double sag = std::sqrt(r * r - inner * inner);
    // The cap centres lie at y = -1 and y = 1. The ray at y = 1.3 passes 0.3 above the upper one,
    // so its half chord is 0.4: distance 4.6, normal (-0.8, 0.6, 0). The ray slanted onto the side
    // covers 3.5 in x and arrives at y = 0.8, still on the cylinder. The rows at the seam and
    // along the side check that cylinder and caps join without a gap.
    const Case cases[] = {
        {"side", {-5, 0.3, 0}, {1, 0, 0}, true, 4.5, {-1, 0, 0}},
        {"side, other way", {0, -0.7, 4}, {0, 0, -1}, true, 3.5, {0, 0, 1}},
        {"side at the seam with a cap", {-5, 1, 0}, {1, 0, 0}, true, 4.5, {-1, 0, 0}},
        {"top tip", {0, 5, 0}, {0, -1, 0}, true, 3.5, {0, 1, 0}},
        {"bottom tip", {0, -5, 0}, {0, 1, 0}, true, 3.5, {0, -1, 0}},
        {"cap from the side", {-5, 1.3, 0}, {1, 0, 0}, true, 4.6, {-0.8, 0.6, 0}},
        {"cap, slanted at its centre",
         {3, 4, 0},
         unit(-1, -1, 0),
         true,
         3 * s2 - 0.5,
         {1 / s2, 1 / s2, 0}},
        {"slanted onto the side", {-4, 4.3, 0}, unit(1, -1, 0), true, 3.5 * s2, {-1, 0, 0}},
        {"along the axis, off it", {0.3, -5, 0}, {0, 1, 0}, true, 3.6, {0.6, -0.8, 0}},
        {"along the axis, from beyond a cap",
         {0.1, 5, 0},
         {0, -1, 0},
         true,
         4 - std::sqrt(0.24),
         {0.2, std::sqrt(0.24) / r, 0}},
        {"grazing the side", {-5, 0, 0.5}, {1, 0, 0}, true, 5, {0, 0, 1}},
        {"grazing a cap", {-5, 1.5, 0}, {1, 0, 0}, true, 5, {0, 1, 0}},
        {"along the side", {0.5, -5, 0}, {0, 1, 0}, true, 4, {1, 0, 0}},
        {"just inside the side",
         {-5, 0, inner},
         {1, 0, 0},
         true,
         5 - sag,
         {-sag / r, 0, inner / r}},
        {"just outside the side", {-5, 0, 0.5 + kEdge}, {1, 0, 0}, false},
        {"just inside the top",
         {-5, 1.5 - kEdge, 0},
         {1, 0, 0},
         true,
         5 - std::sqrt(r * r - (r - kEdge) * (r - kEdge)),
         {-std::sqrt(r * r - (r - kEdge) * (r - kEdge)) / r, (r - kEdge) / r, 0}},
        {"just outside the top", {-5, 1.5 + kEdge, 0}, {1, 0, 0}, false},
        {"far, reach a little short", {0, 0.2, -1000}, {0, 0, 1}, false, 0, {}, 999.4},
        {"far, long enough", {0, 0.2, -1000}, {0, 0, 1}, true, 999.5, {0, 0, -1}},
        {"along the axis, outside", {0.6, -5, 0}, {0, 1, 0}, false},
        {"above", {-5, 2, 0}, {1, 0, 0}, false},
        {"behind", {-5, 0, 0}, {-1, 0, 0}, false},
        {"from the centre", {0, 0, 0}, {1, 0, 0}, false},
        {"from inside a cap", {0, 1.2, 0}, {0, 1, 0}, false},
        {"from inside, along the axis", {0.4, 0, 0}, {0, -1, 0}, false},
        {"from the side, inward", {-0.5, 0, 0}, {1, 0, 0}, false},
        {"from the tip, inward", {0, 1.5, 0}, {0, -1, 0}, false},
        {"from the tip, outward", {0, 1.5, 0}, {0, 1, 0}, false},
        {"reach ends on the side", {-5, 0, 0}, {1, 0, 0}, true, 4.5, {-1, 0, 0}, 4.5},
        {"reach ends short of it", {-5, 0, 0}, {1, 0, 0}, false, 0, {}, 4.5 - kEdge},
        {"zero reach", {-0.5 - kEdge, 0, 0}, {1, 0, 0}, false, 0, {}, 0.0},
        {"no direction", {-5, 0, 0}, {0, 0, 0}, false},
    };
    for (int axis = 0; axis < 3; ++axis) {
        const std::string where = std::string("capsule along ") + "xyz"[axis] + ": ";
        for (const Case& c : cases) {
            // A copy, because the table is used again for the next axis and must keep its y-axis
            // form.
            Case turned = c;
            turned.origin = onto_axis(c.origin, axis);
            turned.dir = onto_axis(c.dir, axis);
            turned.normal = onto_axis(c.normal, axis);
            expect_case(turned, ray_capsule(turned.origin, turned.dir, c.reach, axis, r, h), where);
        }
    }
}

TEST(RayShapesTest, CapsuleWithoutCylinderIsASphere) {
    // The ray crosses the capsule's axis at a right angle, as a ray along the axis would not show
    // whether a cylinder of zero length is handled.
    std::optional<RayEntry> hit = ray_capsule(dvec3(0, 0, -5), dvec3(0, 0, 1), kInf, 1, 0.5, 0.0);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.5, 1e-12);
    // The offset of 0.6 is along the capsule's own axis, so a cylinder wrongly left with some
    // length there would be hit.
    EXPECT_FALSE(ray_capsule(dvec3(0, 0.6, -5), dvec3(0, 0, 1), kInf, 1, 0.5, 0.0));
}

// ---- random rays against each shape's distance function ----------------------------------

// A shape twice over: its ray test, and its signed distance (negative inside) to check it by.
struct Shape {
    const char* name;
    // Takes the origin, the unit direction and the reach, in that order.
    std::function<std::optional<RayEntry>(const dvec3&, const dvec3&, double)> cast;
    std::function<double(const dvec3&)> distance;
};

double box_distance(const dvec3& p, const dvec3& half) {
    // How far the point lies beyond the faces on each axis, negative where it is between them; abs
    // folds the eight octants into one.
    dvec3 q = glm::abs(p) - half;
    // Outside, the first term is the distance to the nearest face, edge or corner and the second
    // is zero; inside it is the other way round. With half (0.7, 1.3, 0.4), the point (1, 1.7, 0)
    // gives q = (0.3, 0.4, -0.4) and a distance of 0.5, while the centre gives -0.4.
    return glm::length(glm::max(q, 0.0)) + std::min(std::max({q.x, q.y, q.z}), 0.0);
}

double segment_distance(const dvec3& p, int axis, double h) {
    dvec3 on(0.0);
    // The nearest point of the segment from -h to h on the axis. It needs h to be zero or more,
    // since clamp requires its bounds in order.
    on[axis] = std::clamp(p[axis], -h, h);
    // Never negative; the caller subtracts the radius to make it a signed capsule distance.
    return glm::length(p - on);
}

TEST(RayShapesTest, RandomRaysEnterWhereTheSurfaceIs) {
    const dvec3 half(0.7, 1.3, 0.4);
    // The box entries hold half by reference, which is sound because it outlives the vector. The
    // capsule entries added below copy axis instead, since they run after that loop variable is
    // gone.
    std::vector<Shape> shapes = {
        {"box", [&](auto& o, auto& d, double reach) { return ray_box(o, d, reach, half); },
         [&](const dvec3& p) { return box_distance(p, half); }},
        {"sphere", [](auto& o, auto& d, double reach) { return ray_sphere(o, d, reach, 1.1); },
         [](const dvec3& p) { return glm::length(p) - 1.1; }},
    };
    for (int axis = 0; axis < 3; ++axis)
        shapes.push_back({"capsule",
                          [axis](auto& o, auto& d, double reach) {
                              return ray_capsule(o, d, reach, axis, 0.6, 0.9);
                          },
                          [axis](const dvec3& p) { return segment_distance(p, axis, 0.9) - 0.6; }});

    // One generator runs on through the shapes, so adding or reordering shapes changes the rays of
    // those that follow.
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> coord(-3.0, 3.0), aim(-1.5, 1.5);
    for (const Shape& s : shapes) {
        int hits = 0, misses = 0;
        for (int i = 0; i < 400; ++i) {
            const dvec3 o(coord(gen), coord(gen), coord(gen));
            // Aim near the shape so that about half the rays hit.
            const dvec3 d = glm::normalize(dvec3(aim(gen), aim(gen), aim(gen)) - o);
            // Long enough to rule out a miss by reach: a start is at most 3√3, about 5.2, from the
            // centre and no shape extends past about 1.53, so an entry comes within about 6.8.
            const double reach = 8.0;
            std::optional<RayEntry> hit = s.cast(o, d, reach);
            SCOPED_TRACE(std::string(s.name) + " ray " + std::to_string(i));
            // The samples below stop at 999/1000 of this length, so they approach the entry point
            // without landing on it.
            const double end = hit ? hit->distance : reach;
            // Such rays count neither as hits nor as misses, as they say nothing about finding an
            // entry.
            if (s.distance(o) <= 0.0) {
                EXPECT_FALSE(hit) << "starts inside";
                continue;
            }
            // Nothing of the shape lies on the ray before the entry (or at all, on a miss).
            for (int k = 0; k < 1000; ++k)
                ASSERT_GT(s.distance(o + d * (end * k / 1000.0)), -1e-9) << "step " << k;
            if (!hit) {
                ++misses;
                continue;
            }
            ++hits;
            const dvec3 p = o + d * hit->distance;
            EXPECT_NEAR(s.distance(p), 0.0, 1e-9);
            EXPECT_NEAR(glm::length(hit->normal), 1.0, 1e-9);
            // The normal points out: a step along it leaves the solid by that much.
            EXPECT_NEAR(s.distance(p + hit->normal * 1e-3), 1e-3, 1e-6);
            // The small allowance admits a grazing ray, whose direction is at right angles to the
            // normal.
            EXPECT_LT(glm::dot(hit->normal, d), 1e-9) << "faces the ray";
        }
        // Guards against a test that passes without testing much, for instance if a shape were
        // never hit and the checks on entries never ran.
        EXPECT_GT(hits, 100) << s.name;
        EXPECT_GT(misses, 100) << s.name;
    }
}

}  // namespace
}  // namespace sp
