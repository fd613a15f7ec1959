// The built-in shapes and the MeshRenderer as scene data names it.

#include <gtest/gtest.h>

#include <fstream>

#include "core/scene_loader.h"
#include "platform/render/meshes.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// Each shape is built and held to the same checks: whole triangles, indices that point at real
// vertices, normals of length 1, and the expected reach along each axis.
TEST(MeshesTest, EveryShapeIsAClosedListOfTrianglesWithinItsUnitBounds) {
    struct Case {
        MeshShape shape;
        Vec3 half_extent;
    };
    // Half extents are measured from the origin. The capsule and the cylinder are 2 high, from y =
    // -1 to 1, and the plane is flat, so its y must stay at 0.
    const Case cases[] = {
        {MeshShape::box, Vec3(0.5f)},
        {MeshShape::sphere, Vec3(0.5f)},
        {MeshShape::capsule, Vec3(0.5f, 1.f, 0.5f)},
        {MeshShape::cylinder, Vec3(0.5f, 1.f, 0.5f)},
        {MeshShape::plane, Vec3(0.5f, 0.f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        MeshData m = build_mesh(c.shape);
        ASSERT_FALSE(m.indices.empty());
        EXPECT_EQ(m.indices.size() % 3, 0u);
        // ASSERT ends the test at the first bad index, rather than printing a failure for each
        // one.
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        // Keeps the largest absolute coordinate per axis, so a vertex at x = -0.5 counts as 0.5.
        Vec3 highest(0.f);
        for (const MeshVertex& v : m.vertices) {
            EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
            highest = glm::max(highest, glm::abs(v.position));
        }
        EXPECT_NEAR(highest.x, c.half_extent.x, 1e-4f);
        EXPECT_NEAR(highest.y, c.half_extent.y, 1e-4f);
        EXPECT_NEAR(highest.z, c.half_extent.z, 1e-4f);
    }
}

TEST(MeshesTest, BoxNormalsPointOutOfTheBox) {
    MeshData m = build_mesh(MeshShape::box);
    // The box is centred on the origin, so a vertex's position points outwards. At the corner
    // (0.5, 0.5, 0.5) the normal (1, 0, 0) gives 0.5, and one turned inwards gives -0.5.
    for (const MeshVertex& v : m.vertices) EXPECT_GT(glm::dot(v.normal, v.position), 0.f);
}

class MeshRendererTest : public test::RuntimeTest {
protected:
    MeshRendererTest() { register_render_components(); }
};

TEST_F(MeshRendererTest, SceneDataSetsShapeColourTextureAndSize) {
    test::TempDir assets;
    std::filesystem::create_directories(assets.path() / "scenes");
    std::ofstream(assets.path() / "scenes/box.json") << R"({"objects": [
        {"name": "crate", "scale": [2, 2, 2], "components": [{"type": "MeshRenderer",
          "shape": "capsule", "colour": [1, 0, 0, 0.5], "texture": "wood", "size": [1, 3, 1]}]},
        {"name": "plain", "components": [{"type": "MeshRenderer"}]}]})";
    RuntimeOptions o;
    o.asset_dir = assets.path();
    o.save_dir = save_dir();
    // The fixture's own runtime was built without this asset folder, so the test makes a second
    // one that finds the scene there.
    Runtime local(o);
    SceneLoadResult r = load_scene_file(local, "scenes/box.json");
    ASSERT_TRUE(r.ok()) << r.errors.front();
    auto* m = r.roots.at(0)->get_component<MeshRenderer>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shape, MeshShape::capsule);
    EXPECT_EQ(m->colour, Vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(m->texture.name, "wood");
    EXPECT_EQ(m->size, Vec3(1, 3, 1));
    // The object's scale and the renderer's size multiply: the unit capsule's top at y = 6.
    Vec4 top = m->model_matrix() * Vec4(0, 1, 0, 1);
    // The unit top 1, times the size 3, times the scale 2.
    EXPECT_NEAR(top.y, 6.f, 1e-4f);

    // The second object sets no fields, so these are the defaults.
    auto* plain = r.roots.at(1)->get_component<MeshRenderer>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->shape, MeshShape::box);
    EXPECT_TRUE(plain->texture.empty());
    EXPECT_EQ(plain->size, Vec3(1.f));
}

}  // namespace
}  // namespace sp
