#include "core/math.h"

#include <algorithm>
#include <cmath>

namespace sp {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
constexpr float kRadToDeg = 180.f / 3.14159265358979323846f;

float wrap_degrees(float d) {
    d = std::fmod(d, 360.f);
    if (d < 0.f) d += 360.f;
    if (d >= 360.f) d -= 360.f;  // fmod of a tiny negative can round up to 360
    return d;
}
}  // namespace

Quat angle_axis(float degrees, Vec3 axis) {
    Vec3 n = normalized_or_zero(axis);
    if (n == Vec3(0.f)) return identity_rotation();
    return glm::angleAxis(degrees * kDegToRad, n);
}

Quat euler(Vec3 d) {
    return angle_axis(d.y, kUp) * angle_axis(d.x, kRight) * angle_axis(d.z, kForward);
}

Vec3 to_euler(Quat q) {
    // R = Ry(b) * Rx(a) * Rz(c); glm matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float r12 = m[2][1];  // row 1, column 2: -sin(a)
    float a = std::asin(std::clamp(-r12, -1.f, 1.f));
    float b, c;
    if (std::abs(r12) < 0.9999f) {
        b = std::atan2(m[2][0], m[2][2]);
        c = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: roll folds into yaw.
        b = std::atan2(-m[0][2], m[0][0]);
        c = 0.f;
    }
    return Vec3(wrap_degrees(a * kRadToDeg), wrap_degrees(b * kRadToDeg),
                wrap_degrees(c * kRadToDeg));
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = normalized_or_zero(forward);
    if (f == Vec3(0.f)) return identity_rotation();
    Vec3 u = normalized_or_zero(up);
    Vec3 r = glm::cross(u, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Looking straight along `up`: any perpendicular will do, keep it stable.
        r = glm::cross(std::abs(f.y) < 0.99f ? kUp : kForward, f);
    }
    r = glm::normalize(r);
    Vec3 u2 = glm::cross(f, r);
    glm::mat3 m(r, u2, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp_clamped(Quat from, Quat to, float t) {
    return glm::normalize(glm::slerp(from, to, std::clamp(t, 0.f, 1.f)));
}

Vec3 normalized_or_zero(Vec3 v) {
    float len2 = glm::dot(v, v);
    if (len2 < 1e-20f) return Vec3(0.f);
    return v / std::sqrt(len2);
}

float elevation_degrees(Vec3 unit) { return to_degrees(std::asin(std::clamp(unit.y, -1.f, 1.f))); }

Vec2 turn_between(Vec3 from, Vec3 to) {
    const Vec3 fh = normalized_or_zero(Vec3(from.x, 0.f, from.z));
    const Vec3 th = normalized_or_zero(Vec3(to.x, 0.f, to.z));
    const float yaw =
        fh == Vec3(0.f) || th == Vec3(0.f)
            ? 0.f
            : to_degrees(std::atan2(glm::dot(kUp, glm::cross(fh, th)), glm::dot(fh, th)));
    return Vec2(yaw, elevation_degrees(to) - elevation_degrees(from));
}

}  // namespace sp
