// Ray against box, sphere and capsule, in closed form. Roots are taken in the forms that do
// not cancel, so a long ray that barely touches a small shape still lands on its surface.

#include "platform/physics/ray_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sp {

using glm::dvec3;

std::optional<RayEntry> ray_box(const dvec3& origin, const dvec3& dir, double reach,
                                const dvec3& half) {
    // Slabs: the ray is in the box between the last entry and the first exit.
    double enter = -std::numeric_limits<double>::infinity();
    double leave = std::numeric_limits<double>::infinity();
    int enter_axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0) {
            if (origin[i] < -half[i] || origin[i] > half[i]) return std::nullopt;
            continue;
        }
        double in = (-half[i] - origin[i]) / dir[i];
        double out = (half[i] - origin[i]) / dir[i];
        if (in > out) std::swap(in, out);
        if (in > enter) {
            enter = in;
            enter_axis = i;
        }
        leave = std::min(leave, out);
    }
    // An entry at zero or before means the origin is inside or on the surface.
    if (enter_axis < 0 || !(enter > 0.0) || enter > leave || !(enter <= reach)) return std::nullopt;
    RayEntry hit;
    hit.distance = enter;
    hit.normal[enter_axis] = dir[enter_axis] > 0.0 ? -1.0 : 1.0;
    return hit;
}

std::optional<RayEntry> ray_sphere(const dvec3& origin, const dvec3& dir, double reach,
                                   double radius) {
    if (!(radius > 0.0)) return std::nullopt;
    const double rr = radius * radius;
    const double c = glm::dot(origin, origin) - rr;
    if (!(c > 0.0)) return std::nullopt;  // inside or on the surface
    const double b = glm::dot(origin, dir);
    if (!(b < 0.0)) return std::nullopt;  // heading away (or going nowhere)
    // Squared distance left to the surface at the ray's closest approach, measured from the
    // approach point itself rather than as b*b - c, which cancels on long rays.
    const dvec3 closest = origin - b * dir;
    const double disc = rr - glm::dot(closest, closest);
    if (disc < 0.0) return std::nullopt;
    const double t = c / (-b + std::sqrt(disc));  // the near root, from the far one
    if (!(t <= reach)) return std::nullopt;
    return RayEntry{t, glm::normalize(origin + t * dir)};
}

std::optional<RayEntry> ray_capsule(const dvec3& origin, const dvec3& dir, double reach, int axis,
                                    double radius, double half_height) {
    if (!(radius > 0.0)) return std::nullopt;
    const double rr = radius * radius;
    dvec3 on_axis(0.0);
    on_axis[axis] = std::clamp(origin[axis], -half_height, half_height);
    const dvec3 from_axis = origin - on_axis;
    if (glm::dot(from_axis, from_axis) <= rr) return std::nullopt;  // inside or on the surface

    // The capsule lies within the infinite cylinder around its axis, so where the ray first
    // enters that cylinder between the caps, it enters the capsule.
    dvec3 o = origin, d = dir;
    o[axis] = 0.0;
    d[axis] = 0.0;
    const double a = glm::dot(d, d);
    const double c = glm::dot(o, o) - rr;
    const double b = glm::dot(o, d);
    if (a > 0.0 && c > 0.0 && b < 0.0) {
        const dvec3 closest = o - (b / a) * d;
        const double disc = rr - glm::dot(closest, closest);
        if (disc >= 0.0) {
            const double t = c / (-b + std::sqrt(a * disc));
            if (std::abs(origin[axis] + t * dir[axis]) <= half_height) {
                if (!(t <= reach)) return std::nullopt;
                return RayEntry{t, glm::normalize(o + t * d)};
            }
        }
    }
    // Otherwise it comes in through a cap: the nearer of the two end spheres.
    dvec3 end(0.0);
    end[axis] = half_height;
    std::optional<RayEntry> top = ray_sphere(origin - end, dir, reach, radius);
    std::optional<RayEntry> bottom = ray_sphere(origin + end, dir, reach, radius);
    if (top && bottom) return top->distance <= bottom->distance ? top : bottom;
    return top ? top : bottom;
}

}  // namespace sp
