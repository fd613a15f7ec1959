#include "platform/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "core/runtime.h"

namespace sp {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
}

Camera* Camera::main() {
    Runtime* rt = Runtime::current();
    if (!rt) return nullptr;
    // Called several times a frame: walks the tag's list and the components in place.
    Camera* found = nullptr;
    rt->find_with_tag_if("MainCamera", [&](const GameObject& g) {
        for (const auto& c : g.components())
            if (Camera* cam = component_as<Camera>(c.get()); cam && cam->enabled()) {
                found = cam;
                return true;
            }
        return false;
    });
    return found;
}

int Camera::pixel_width() const { return runtime().screen_width(); }
int Camera::pixel_height() const { return runtime().screen_height(); }
float Camera::aspect() const {
    return static_cast<float>(pixel_width()) / static_cast<float>(pixel_height());
}

Ray Camera::viewport_point_to_ray(Vec2 vp) const {
    const GameObject& o = object();
    // These are half the view's height and width at distance 1: 60 degrees gives 0.577 high, and a
    // 16:9 screen makes that 1.026 wide.
    float half_h = std::tan(field_of_view * 0.5f * kDegToRad);
    float half_w = half_h * aspect();
    // Direction in the camera's own axes (+z forward), through the point on a plane at 1.
    Vec3 local((vp.x * 2.f - 1.f) * half_w, (vp.y * 2.f - 1.f) * half_h, 1.f);
    Ray r;
    r.direction = glm::normalize(o.rotation() * local);
    // Dividing by the cosine to the forward axis puts the origin on the flat near plane: with
    // near_clip 0.3 and cosine 0.8 it moves 0.375 along the ray, which is 0.3 deep.
    r.origin = o.position() + r.direction * (near_clip / glm::normalize(local).z);
    return r;
}

Vec3 Camera::world_to_screen_point(Vec3 world) const {
    const GameObject& o = object();
    Vec3 local = glm::inverse(o.rotation()) * (world - o.position());
    float half_h = std::tan(field_of_view * 0.5f * kDegToRad);
    float half_w = half_h * aspect();
    // A point level with the camera would divide by zero below; the nudge keeps its sign, and
    // exactly 0 counts as in front.
    if (std::abs(local.z) < 1e-6f) local.z = local.z < 0.f ? -1e-6f : 1e-6f;
    float vx = (local.x / (local.z * half_w)) * 0.5f + 0.5f;
    float vy = (local.y / (local.z * half_h)) * 0.5f + 0.5f;
    return Vec3(vx * static_cast<float>(pixel_width()), vy * static_cast<float>(pixel_height()),
                local.z);
}

Vec2 Camera::world_to_viewport_point(Vec3 world) const {
    Vec3 s = world_to_screen_point(world);
    return Vec2(s.x / static_cast<float>(pixel_width()), s.y / static_cast<float>(pixel_height()));
}

Mat4 Camera::view_matrix() const {
    const GameObject& o = object();
    // Our cameras look along +z; GL cameras along -z: flip z after the inverse placement.
    Mat4 world_to_local = glm::mat4_cast(glm::inverse(o.rotation() * view_turn)) *
                          glm::translate(Mat4(1.f), -o.position());
    return glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f)) * world_to_local;
}

Mat4 Camera::projection_matrix() const {
    return glm::perspective(field_of_view * kDegToRad, aspect(), near_clip, far_clip);
}

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("field_of_view", &Camera::field_of_view);
    t.field("near_clip", &Camera::near_clip);
    t.field("far_clip", &Camera::far_clip);
    t.field("depth", &Camera::depth);
    t.field("culling_mask", &Camera::culling_mask);
    t.field("background", &Camera::background);
    t.field("takes_shakes", &Camera::takes_shakes);
}

}  // namespace sp
