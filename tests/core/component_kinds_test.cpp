// Lookups by component type, and the runtime's views of the live components of a type.

#include <gtest/gtest.h>

#include <vector>

#include "core/fields.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using KindsTest = test::RuntimeTest;

// Tests how components are found by type: by exact class, by base class, and through an interface
// that is not itself a component. The small classes below supply a two-level hierarchy and a case
// of multiple inheritance. Tests attach them to objects of the fixture's runtime, then ask one
// object through get_component and its relatives, or the whole runtime through live and active.
// Results are compared by address and in order. live follows both a component's enabled flag and
// its object's active state, while active follows the object's state alone.
class Shape : public Component {};
class Box : public Shape {};
class Ball : public Shape {};

// An interface beside Component, so the interface sits at an offset inside the object.
class Pokeable {
public:
    virtual ~Pokeable() = default;
    virtual int poke() = 0;
};

class Bell : public Component, public Pokeable {
public:
    int poke() override { return ++rung; }
    int rung = 0;
};

class Plain : public Component {};

// Copies a view into a vector so that one comparison checks content, length and order together.
template <class T>
std::vector<T*> listed(const ComponentsOfKind<T>& view) {
    std::vector<T*> out;
    for (T* c : view) out.push_back(c);
    return out;
}

TEST_F(KindsTest, ExactTypeIsFoundAmongOthers) {
    GameObject& g = rt().create_object("g");
    g.add_component<Plain>();
    Box& box = g.add_component<Box>();
    EXPECT_EQ(g.get_component<Box>(), &box);
    EXPECT_EQ(g.get_component<Ball>(), nullptr);
    // Kinds are compared by address, so there has to be exactly one kind object per type. A Box
    // reports Box, not the base it could also be found by.
    EXPECT_EQ(&box.kind(), &kind_of<Box>());
    EXPECT_NE(&box.kind(), &kind_of<Shape>());
}

TEST_F(KindsTest, BaseClassFindsTheFirstDerivedInSlotOrder) {
    GameObject& g = rt().create_object("g");
    g.add_component<Plain>();
    // Ball goes on before Box although Box is declared first, so getting the ball back shows that
    // the order of attachment decides.
    Ball& ball = g.add_component<Ball>();
    Box& box = g.add_component<Box>();
    EXPECT_EQ(g.get_component<Shape>(), &ball);
    EXPECT_EQ(g.get_components<Shape>(), (std::vector<Shape*>{&ball, &box}));
    EXPECT_EQ(g.get_components<Component>().size(), 3u);
}

TEST_F(KindsTest, InterfaceAtAnOffsetIsAdjusted) {
    GameObject& g = rt().create_object("g");
    Bell& bell = g.add_component<Bell>();
    // Asked twice: the first answer is worked out, the second taken from the kind.
    for (int i = 1; i <= 2; ++i) {
        Pokeable* p = g.get_component<Pokeable>();
        // static_cast shifts the pointer to the Pokeable part at compile time; equality shows that
        // the lookup applied the same shift on both passes.
        ASSERT_EQ(p, static_cast<Pokeable*>(&bell));
        EXPECT_EQ(p->poke(), i);
    }
    EXPECT_EQ(rt().create_object("h").add_component<Plain>().get_component<Pokeable>(), nullptr);
}

TEST_F(KindsTest, TypeAskedBeforeAnyExistsIsFoundOnceAttached) {
    // Local to this test, so no other test can have attached one before the first lookup.
    struct Late : Component {};
    GameObject& g = rt().create_object("g");
    g.add_component<Plain>();
    // The miss comes first on purpose: if "not found" were remembered for good, the lookup after
    // attaching would still give null.
    EXPECT_EQ(g.get_component<Late>(), nullptr);
    EXPECT_TRUE(rt().live<Late>().empty());
    Late& late = g.add_component<Late>();
    EXPECT_EQ(g.get_component<Late>(), &late);
    EXPECT_EQ(listed(rt().live<Late>()), std::vector<Late*>{&late});
}

TEST_F(KindsTest, ChildrenLookupUsesKinds) {
    GameObject& parent = rt().create_object("p");
    GameObject& child = rt().create_object("c", &parent);
    Box& box = child.add_component<Box>();
    EXPECT_EQ(parent.get_component_in_children<Shape>(), &box);
    child.set_active(false);
    EXPECT_EQ(parent.get_component_in_children<Shape>(), nullptr);
    EXPECT_EQ(parent.get_component_in_children<Shape>(true), &box);
}

struct Registered : Component {};

TEST_F(KindsTest, ComponentsMadeFromTheTypeTableHaveTheirKind) {
    const TypeInfo& info = TypeRegistry::global().add<Registered>("KindsTestRegistered");
    std::unique_ptr<Component> made = info.create();
    // This component came from the registry's factory, not from add_component, and must still know
    // its exact kind.
    EXPECT_EQ(&made->kind(), &kind_of<Registered>());
    GameObject& tmpl = rt().create_template("t");
    tmpl.add_component<Registered>();
    GameObject& copy = rt().spawn(tmpl);
    ASSERT_NE(copy.get_component<Registered>(), nullptr);
    // The template's own component is not listed, only the one on the spawned copy.
    EXPECT_EQ(listed(rt().live<Registered>()),
              std::vector<Registered*>{copy.get_component<Registered>()});
}

TEST_F(KindsTest, LiveFollowsEnableAndDisable) {
    Box& a = rt().create_object("a").add_component<Box>();
    Box& b = rt().create_object("b").add_component<Box>();
    EXPECT_EQ(listed(rt().live<Box>()), (std::vector<Box*>{&a, &b}));
    // Disabling takes the component out of live only; active still lists it, because its object
    // remains active.
    a.set_enabled(false);
    EXPECT_EQ(listed(rt().live<Box>()), std::vector<Box*>{&b});
    EXPECT_EQ(listed(rt().active<Box>()), (std::vector<Box*>{&a, &b}));
    a.set_enabled(true);
    // Enabling again keeps its place: the order is the order of becoming active.
    EXPECT_EQ(listed(rt().live<Box>()), (std::vector<Box*>{&a, &b}));
}

TEST_F(KindsTest, LiveLeavesWithTheObject) {
    GameObject& parent = rt().create_object("p");
    GameObject& child = rt().create_object("c", &parent);
    Ball& ball = child.add_component<Ball>();
    parent.set_active(false);
    EXPECT_TRUE(rt().live<Ball>().empty());
    EXPECT_TRUE(rt().active<Ball>().empty());
    parent.set_active(true);
    EXPECT_EQ(listed(rt().live<Ball>()), std::vector<Ball*>{&ball});

    GameObject& off = rt().create_object("off");
    off.set_active(false);
    // Nothing is switched off on the child itself: moving it under an inactive parent is enough to
    // take its component out of live.
    child.set_parent(&off);
    EXPECT_TRUE(rt().live<Ball>().empty());
    child.set_parent(&parent);
    EXPECT_EQ(listed(rt().live<Ball>()), std::vector<Ball*>{&ball});

    rt().destroy(parent);
    // Removal is completed by stepping a frame, and the ball goes although only its parent was
    // destroyed.
    rt().step_frame(GameTime::kFrameTime);
    EXPECT_TRUE(rt().live<Ball>().empty());
}

TEST_F(KindsTest, LiveOfABaseCoversEveryDerivedKind) {
    struct Disc : Shape {};
    struct Cube : Shape {};
    // Disc, Cube, Disc are made alternately so that grouping shows: plain creation order would
    // give first, cube, second.
    Disc& first = rt().create_object("a").add_component<Disc>();
    Cube& cube = rt().create_object("b").add_component<Cube>();
    Disc& second = rt().create_object("c").add_component<Disc>();
    rt().create_object("d").add_component<Plain>();
    // Kind by kind, in the order the kinds were first seen.
    EXPECT_EQ(listed(rt().live<Shape>()), (std::vector<Shape*>{&first, &second, &cube}));
    EXPECT_TRUE(rt().live<Pokeable>().empty());
}

TEST_F(KindsTest, LiveSurvivesTheEndOfFrameSqueeze) {
    std::vector<Box*> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back(&rt().create_object("b").add_component<Box>());
    rt().destroy(boxes[1]->object());
    rt().destroy(boxes[4]->object());
    rt().step_frame(GameTime::kFrameTime);
    EXPECT_EQ(listed(rt().live<Box>()),
              (std::vector<Box*>{boxes[0], boxes[2], boxes[3], boxes[5]}));
    // With the component disabled, its object is switched off and on. That makes box 0 the latest
    // to become active, so active lists it last, after 2, 3 and 5. Switching only the enabled flag
    // would have kept its place.
    boxes[0]->set_enabled(false);
    boxes[0]->object().set_active(false);
    boxes[0]->object().set_active(true);
    rt().step_frame(GameTime::kFrameTime);
    EXPECT_EQ(listed(rt().active<Box>()),
              (std::vector<Box*>{boxes[2], boxes[3], boxes[5], boxes[0]}));
}

}  // namespace
}  // namespace sp
