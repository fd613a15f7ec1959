#pragma once
// A drawn shape: one of the built-in primitives, in a colour and optionally a texture, on the
// object's placement. Headless runs keep it as data; the renderer draws it.
//
// Unit shapes, before `size` scales them along the object's axes: a 1 x 1 x 1 box, a sphere
// 1 across, a capsule and a cylinder 1 across and 2 tall along y, and a 1 x 1 plane facing +y.

#include "core/component.h"
#include "core/fields.h"
#include "core/gui.h"
#include "core/math.h"

namespace sp {

enum class MeshShape { box, sphere, capsule, cylinder, plane };
template <>
struct EnumTraits<MeshShape> {
    static constexpr std::pair<const char*, MeshShape> entries[] = {
        {"box", MeshShape::box},
        {"sphere", MeshShape::sphere},
        {"capsule", MeshShape::capsule},
        {"cylinder", MeshShape::cylinder},
        {"plane", MeshShape::plane}};
};

class MeshRenderer final : public Component {
public:
    MeshShape shape = MeshShape::box;
    Vec4 colour{1.f, 1.f, 1.f, 1.f};
    TextureRef texture;  // none: the plain colour
    Vec3 size{1.f};
    // Metres of surface one copy of the texture covers on a box's or a plane's faces, so bricks
    // keep their size on a wall of any length; 0 stretches it once over each face (a crate's
    // planks fit its sides). Other shapes always wrap it once.
    float tile = 0.f;

    // The object's placement with `size` applied: unit shape to world.
    Mat4 model_matrix() const;

    static void describe(TypeBuilder<MeshRenderer>& t);
};

void register_render_components();

}  // namespace sp
