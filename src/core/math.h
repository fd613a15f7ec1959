#pragma once
// Vector and rotation types of the game world, with the conventions every system shares:
// +x is right, +y is up, +z is forward. Euler angles are degrees, applied z first, then x,
// then y (so a rotation reads as yaw(y) * pitch(x) * roll(z)).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sp {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kRight{1.f, 0.f, 0.f};
inline constexpr Vec3 kUp{0.f, 1.f, 0.f};
inline constexpr Vec3 kForward{0.f, 0.f, 1.f};

inline Quat identity_rotation() { return Quat(1.f, 0.f, 0.f, 0.f); }

// Rotation of `degrees` about `axis` (normalised here).
Quat angle_axis(float degrees, Vec3 axis);

// Rotation from Euler angles in degrees (z, then x, then y).
Quat euler(Vec3 degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3(x, y, z)); }

// Euler angles in degrees, each in [0, 360), that give back `q` through euler().
Vec3 to_euler(Quat q);

// Rotation whose forward axis points along `forward` and whose up axis is as close to `up`
// as possible. A zero `forward` gives the identity; `forward` parallel to `up` picks another up.
Quat look_rotation(Vec3 forward, Vec3 up = kUp);

// Spherical interpolation; `t` is clamped to [0, 1].
Quat slerp_clamped(Quat from, Quat to, float t);

// Unit vector, or zero for a (near) zero vector.
Vec3 normalized_or_zero(Vec3 v);

inline float to_degrees(float radians) { return radians * 180.f / 3.14159265f; }
// How far a unit direction rises above the horizontal, in degrees.
float elevation_degrees(Vec3 unit);
// The turn that brings unit direction `from` onto `to`, in degrees: x about the vertical
// (positive the way look movement to the right turns), y the rise. No turn about the vertical
// when either points straight up or down.
Vec2 turn_between(Vec3 from, Vec3 to);

}  // namespace sp
