#pragma once
// Exact ray tests against the primitive collider shapes, in the shape's own frame (centred at
// the origin, capsules along one axis). Ray casts use them instead of the engine's iterative
// convex cast, which is slow and off by a little.
//
// Every test answers where a ray from `origin` along the unit vector `dir` first enters the
// solid, no farther than `reach`. A ray that starts inside the solid or on its surface does
// not hit it: the camera inside the player's capsule aims past it. Rays that only touch the
// surface (grazing a sphere, running along a box face) do hit.

#include <optional>

#include <glm/glm.hpp>

namespace sp {

struct RayEntry {
    double distance = 0.0;   // along the ray, greater than zero
    glm::dvec3 normal{0.0};  // unit, outward from the solid at the entry point
};

// A box from -half to +half.
std::optional<RayEntry> ray_box(const glm::dvec3& origin, const glm::dvec3& dir, double reach,
                                const glm::dvec3& half);

std::optional<RayEntry> ray_sphere(const glm::dvec3& origin, const glm::dvec3& dir, double reach,
                                   double radius);

// A capsule along `axis` (0, 1, 2 for x, y, z): the segment from -half_height to +half_height
// on that axis, grown by `radius`. `half_height` is half the cylinder part, caps excluded.
std::optional<RayEntry> ray_capsule(const glm::dvec3& origin, const glm::dvec3& dir, double reach,
                                    int axis, double radius, double half_height);

}  // namespace sp
