#pragma once
// The primitive shapes as triangle lists, built in code (no model files).

#include <cstdint>
#include <vector>

#include "core/math.h"
#include "platform/render/mesh_renderer.h"

namespace sp {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

// The unit shape described in mesh_renderer.h.
MeshData build_mesh(MeshShape shape);

}  // namespace sp
