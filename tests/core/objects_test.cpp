// Scene objects: placement, hierarchy, tags, handles, removal and template copies.

#include <gtest/gtest.h>

#include "core/fields.h"
#include "core/log.h"
#include "expect_vec.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using test::expect_vec;

using ObjectsTest = test::RuntimeTest;

// Changes scene objects through the runtime and compares their placement, family links, tag lists
// and handles with values worked out by hand. Plain references serve while an object is sure to
// exist; ObjRef and Ref handles take over where it may be removed, since they then read as none.
// Removal is completed when a frame is stepped, so tests step before they look for the result. The
// template tests fill a component with references and check which of them a copy redirects.
TEST_F(ObjectsTest, ChildPlacementComposesWithParent) {
    auto& parent = rt().create_object("p");
    parent.set_position(Vec3(10, 0, 0));
    parent.set_rotation(euler(0, 90, 0));  // forward now points along +x
    parent.set_local_scale(Vec3(2.f));
    auto& child = rt().create_object("c", &parent);
    child.set_local_position(Vec3(0, 0, 1));

    // Scale comes first, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), the yaw
    // turns it to (2, 0, 0), and adding (10, 0, 0) gives 12.
    expect_vec(child.position(), Vec3(12, 0, 0));
    expect_vec(child.forward(), Vec3(1, 0, 0));
    expect_vec(child.lossy_scale(), Vec3(2.f));
    expect_vec(parent.inverse_transform_point(child.position()), Vec3(0, 0, 1));

    child.set_position(Vec3(10, 4, 0));
    // The way back: the child is 4 above its parent, the yaw leaves y alone, and the scale of 2
    // halves it to 2.
    expect_vec(child.local_position(), Vec3(0, 2, 0));
    expect_vec(child.position(), Vec3(10, 4, 0));
}

TEST_F(ObjectsTest, ReparentKeepsWorldPlacementUnlessAsked) {
    auto& a = rt().create_object("a");
    a.set_position(Vec3(5, 0, 0));
    a.set_rotation(euler(0, 45, 0));
    auto& b = rt().create_object("b");
    b.set_position(Vec3(1, 2, 3));
    b.set_rotation(euler(10, 20, 30));
    Quat before = b.rotation();

    b.set_parent(&a);
    EXPECT_EQ(b.parent(), &a);
    expect_vec(b.position(), Vec3(1, 2, 3));
    EXPECT_NEAR(std::abs(glm::dot(b.rotation(), before)), 1.f, 1e-5f);
    EXPECT_EQ(&b.root(), &a);

    b.set_parent(nullptr);
    expect_vec(b.position(), Vec3(1, 2, 3));
    EXPECT_EQ(&b.root(), &b);

    // The same numbers now count relative to a, which is moved and turned, so b's place in the
    // world changes.
    b.set_parent(&a, false);  // local placement kept instead
    expect_vec(b.local_position(), Vec3(1, 2, 3));
}

TEST_F(ObjectsTest, ReparentUnderOwnDescendantIsRefused) {
    LogCapture log;
    auto& a = rt().create_object("a");
    auto& b = rt().create_object("b", &a);
    // Accepting this would make a and b each other's parent, and a walk up to the root would never
    // end. The refusal leaves both links as they were.
    a.set_parent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
    EXPECT_TRUE(log.contains("descendant", LogLevel::error));
}

// A watch counts on its object and every ancestor, moves with the object when it changes
// parent, and a watched object's placement change is listed once until the list is cleared.
TEST_F(ObjectsTest, PlacementWatchesCountUpTheTreeAndListWatchedMovesOnce) {
    auto& a = rt().create_object("a");
    auto& b = rt().create_object("b", &a);
    auto& c = rt().create_object("c", &b);
    auto& d = rt().create_object("d");
    c.watch_placement(1);
    EXPECT_EQ(a.placement_watches(), 1u);
    EXPECT_EQ(b.placement_watches(), 1u);
    EXPECT_EQ(d.placement_watches(), 0u);

    auto listed = [&] {
        std::vector<GameObject*> out;
        for (ObjRef r : rt().watched_moves()) out.push_back(r.get());
        return out;
    };
    rt().clear_watched_moves();
    d.set_position(Vec3(1, 0, 0));  // carries no watch
    b.set_position(Vec3(1, 0, 0));
    a.set_position(Vec3(2, 0, 0));
    b.set_position(Vec3(3, 0, 0));
    EXPECT_EQ(listed(), (std::vector<GameObject*>{&b, &a}));
    rt().clear_watched_moves();
    b.set_position(Vec3(4, 0, 0));
    EXPECT_EQ(listed(), (std::vector<GameObject*>{&b})) << "listed again once cleared";

    rt().clear_watched_moves();
    b.set_parent(&d);
    EXPECT_EQ(a.placement_watches(), 0u);
    EXPECT_EQ(d.placement_watches(), 1u);
    EXPECT_EQ(listed(), (std::vector<GameObject*>{&b})) << "changing parent moves it";
    a.set_position(Vec3(5, 0, 0));
    d.set_position(Vec3(5, 0, 0));
    EXPECT_EQ(listed(), (std::vector<GameObject*>{&b, &d}));

    c.watch_placement(-1);
    rt().clear_watched_moves();
    c.set_position(Vec3(6, 0, 0));
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(d.placement_watches(), 0u);
}

TEST_F(ObjectsTest, LookAtAndRotateAboutOwnAxes) {
    auto& o = rt().create_object("o");
    o.set_position(Vec3(1, 1, 1));
    o.look_at(Vec3(1, 1, 11));
    expect_vec(o.forward(), Vec3(0, 0, 1));
    o.look_at(Vec3(-9, 1, 1));
    expect_vec(o.forward(), Vec3(-1, 0, 0));
    expect_vec(o.up(), Vec3(0, 1, 0));

    auto& r = rt().create_object("r");
    r.rotate(Vec3(0, 90, 0));   // yaw right
    r.rotate(Vec3(-90, 0, 0));  // then pitch up about its own right axis
    // After the yaw, the object's right axis is -z, and pitching about it lifts forward from +x to
    // +y. A pitch about the world's x axis would have left forward at +x.
    expect_vec(r.forward(), Vec3(0, 1, 0));
    expect_vec(r.right(), Vec3(0, 0, -1));
}

TEST_F(ObjectsTest, FindByTagSeesActiveObjectsOnly) {
    auto& a = rt().create_object("a");
    a.set_tag("Player");
    auto& b = rt().create_object("b");
    b.set_tag("Player");
    auto& hidden_parent = rt().create_object("hp");
    auto& c = rt().create_object("c", &hidden_parent);
    c.set_tag("Player");
    // The object c keeps its own active flag; it is hidden through its parent alone.
    hidden_parent.set_active(false);

    EXPECT_EQ(rt().find_with_tag("Player"), &a);
    EXPECT_EQ(rt().find_all_with_tag("Player"), (std::vector<GameObject*>{&a, &b}));
    a.set_active(false);
    EXPECT_EQ(rt().find_with_tag("Player"), &b);
    b.set_tag("Enemy");
    // None is left: a is inactive, b has another tag and c is still hidden.
    EXPECT_EQ(rt().find_with_tag("Player"), nullptr);
    EXPECT_EQ(rt().count_with_tag("Enemy"), 1);
    hidden_parent.set_active(true);
    EXPECT_EQ(rt().find_with_tag("Player"), &c);
}

TEST_F(ObjectsTest, RemovalsKeepTheOrderOfTopLevelObjectsAndOfTags) {
    // Enough removals, in a scattered order, for the lists to be squeezed several times.
    std::vector<GameObject*> expected;
    for (int i = 0; i < 200; ++i) {
        GameObject& g = rt().create_object("o" + std::to_string(i));
        g.set_tag("Crate");
        expected.push_back(&g);
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<GameObject*> kept;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Removes three of every five, spread out: in round 0 the indices 0, 1 and 3 of each
            // five go, so 80 of the 200 stay. The round shifts the pattern.
            if ((i * 7 + static_cast<size_t>(round)) % 5 < 3)
                rt().destroy(*expected[i]);
            else
                kept.push_back(expected[i]);
        }
        // A newcomer, and an object that leaves the top level and comes back, go last.
        GameObject& fresh = rt().create_object("fresh" + std::to_string(round));
        fresh.set_tag("Crate");
        GameObject* back = kept.front();
        // Leaving the top level and coming back moves the object to the end of the root list. The
        // tag change below does the same for the tag list, so one expected order fits both.
        back->set_parent(&fresh);
        back->set_parent(nullptr);
        back->set_tag("Barrel");
        back->set_tag("Crate");
        // A frame of no length is enough to carry out the removals.
        rt().step_frame(0.0);
        kept.erase(kept.begin());
        // fresh goes before back, because it was created before back returned to the top level.
        kept.push_back(&fresh);
        kept.push_back(back);
        expected = kept;

        SCOPED_TRACE(round);
        EXPECT_EQ(rt().roots(), expected);
        EXPECT_EQ(rt().find_all_with_tag("Crate"), expected);
        EXPECT_EQ(rt().find_with_tag("Crate"), expected.front());
        EXPECT_EQ(rt().count_with_tag("Crate"), static_cast<int>(expected.size()));
        // No object has a parent at this point, so the total equals the number of top-level ones.
        EXPECT_EQ(rt().object_count(), expected.size());
    }
}

// Has no describe, so its value is not known as a field by name.
struct Marker : Component {
    int value = 0;
};

TEST_F(ObjectsTest, RemovalWaitsForTheEndOfTheFrameAndTakesChildren) {
    auto& parent = rt().create_object("p");
    auto& child = rt().create_object("c", &parent);
    auto& grandchild = rt().create_object("g", &child);
    auto& marker = grandchild.add_component<Marker>();
    // Handles are taken while the objects exist, because the plain references must not be used
    // once the frame has ended.
    ObjRef p = parent, c = child, g = grandchild;
    Ref<Marker> m = &marker;
    size_t before = rt().object_count();

    rt().destroy(parent);
    EXPECT_TRUE(p && c && g && m) << "still there until the frame ends";
    // The mark reaches all descendants at once, before a frame is stepped.
    EXPECT_TRUE(grandchild.removal_pending());
    rt().step_frame(1.0 / 60);
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    EXPECT_FALSE(g);
    EXPECT_FALSE(m);
    EXPECT_EQ(m.get(), nullptr);
    EXPECT_EQ(rt().object_count(), before - 3);
    EXPECT_FALSE(p.unset()) << "a removed object's handle is set, but reads as none";

    // A new object in the freed slot is not mistaken for the old one.
    auto& fresh = rt().create_object("fresh");
    // The old handle must tell the two apart even if the new object takes over the same slot.
    EXPECT_FALSE(p);
    EXPECT_TRUE(ObjRef(fresh));
}

TEST_F(ObjectsTest, DelayedRemovalCountsGameTime) {
    auto& o = rt().create_object("o");
    ObjRef ref = o;
    rt().destroy(o, 1.f);
    rt().time().set_time_scale(0.5f);
    rt().run_seconds(1.9);  // 0.95 s of game time
    EXPECT_TRUE(ref);
    // 2.1 s in all, at half speed 1.05 s of game time, is past the delay of 1 s.
    rt().run_seconds(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(ObjectsTest, RemovingAChildLeavesTheParent) {
    auto& parent = rt().create_object("p");
    auto& child = rt().create_object("c", &parent);
    rt().destroy(child);
    rt().step_frame(0.02);
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(rt().find_by_name("p"), &parent);
}

// A component whose fields point inside and outside its tree.
struct Linker : Component {
    ObjRef inside, outside;
    Ref<Marker> marker;
    std::vector<ObjRef> list;
    int number = 0;
    // Fields are registered by name and member. Copying and naming fields are tested on these
    // five: single references, a component reference, a list and a plain number.
    static void describe(TypeBuilder<Linker>& t) {
        t.field("inside", &Linker::inside);
        t.field("outside", &Linker::outside);
        t.field("marker", &Linker::marker);
        t.field("list", &Linker::list);
        t.field("number", &Linker::number);
    }
};

TEST_F(ObjectsTest, TemplateCopyRemapsReferencesInsideTheTree) {
    TypeRegistry::global().add<Linker>("Linker");
    TypeRegistry::global().add<Marker>("Marker");
    auto& outside = rt().create_object("outside");
    GameObject& tmpl = rt().create_template("enemy");
    tmpl.set_tag("Enemy");
    auto& head = rt().create_object("head", &tmpl);
    head.set_local_position(Vec3(0, 2, 0));
    head.set_layer(8);
    auto& marker = head.add_component<Marker>();
    auto& link = tmpl.add_component<Linker>();
    link.inside = head;
    link.outside = outside;
    link.marker = &marker;
    // A list with all three cases: a child of the template, an object outside it, and the
    // template's own root.
    link.list = {head, outside, tmpl};
    link.number = 7;

    EXPECT_FALSE(tmpl.active_in_hierarchy());
    EXPECT_EQ(rt().find_with_tag("Enemy"), nullptr) << "templates are not in the scene";

    GameObject& copy = rt().spawn(tmpl, Vec3(5, 0, 0), euler(0, 180, 0));
    EXPECT_TRUE(copy.active_in_hierarchy());
    EXPECT_FALSE(copy.is_template());
    EXPECT_EQ(copy.tag(), "Enemy");
    ASSERT_EQ(copy.children().size(), 1u);
    GameObject& copy_head = *copy.children()[0];
    EXPECT_EQ(copy_head.layer(), 8);
    // The head sits 2 above the root, and a turn about the vertical axis leaves that offset alone,
    // so only the spawn position is added.
    expect_vec(copy_head.position(), Vec3(5, 2, 0));
    expect_vec(copy.forward(), Vec3(0, 0, -1));

    auto* l = copy.get_component<Linker>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->inside.get(), &copy_head);
    EXPECT_EQ(l->outside.get(), &outside);
    EXPECT_EQ(l->marker.get(), copy_head.get_component<Marker>());
    // A copy still pointing at the template's marker would change the template through its own
    // field.
    EXPECT_NE(l->marker.get(), &marker);
    // The child and root entries now point into the copy, while the outside entry is shared with
    // the template; the order is kept.
    EXPECT_EQ(l->list, (std::vector<ObjRef>{copy_head, outside, copy}));
    EXPECT_EQ(l->number, 7);
    // The template itself is untouched.
    EXPECT_EQ(link.inside.get(), &head);
}

// Spawns one after another, and one started from a callback of another, each remap only
// their own tree: nothing of an earlier or an outer spawn's mapping leaks into them.
struct SpawnsOnCreate : Component {
    ObjRef what;
    ObjRef spawned;
    static void describe(TypeBuilder<SpawnsOnCreate>& t) { t.field("what", &SpawnsOnCreate::what); }
    void on_create() override {
        if (what) spawned = runtime().spawn(*what.get());
    }
};

TEST_F(ObjectsTest, EachSpawnRemapsOnlyItsOwnTree) {
    TypeRegistry::global().add<Linker>("Linker");
    TypeRegistry::global().add<SpawnsOnCreate>("SpawnsOnCreate");
    GameObject& first = rt().create_template("first");
    GameObject& first_part = rt().create_object("part", &first);
    first.add_component<Linker>().inside = first_part;
    rt().spawn(first);

    // A template pointing at the first one's part, which is outside its own tree.
    GameObject& second = rt().create_template("second");
    GameObject& second_part = rt().create_object("part", &second);
    Linker& second_link = second.add_component<Linker>();
    second_link.inside = second_part;
    second_link.outside = first_part;
    // An outer template whose copy spawns the second one as it is created.
    GameObject& outer = rt().create_template("outer");
    GameObject& outer_part = rt().create_object("part", &outer);
    outer.add_component<Linker>().inside = outer_part;
    outer.add_component<SpawnsOnCreate>().what = second;

    GameObject& outer_copy = rt().spawn(outer);
    GameObject* second_copy = outer_copy.get_component<SpawnsOnCreate>()->spawned.get();
    ASSERT_NE(second_copy, nullptr);
    ASSERT_EQ(second_copy->children().size(), 1u);
    const Linker* l = second_copy->get_component<Linker>();
    EXPECT_EQ(l->inside.get(), second_copy->children()[0]);
    EXPECT_EQ(l->outside.get(), &first_part) << "outside its tree: left as it was";
    ASSERT_EQ(outer_copy.children().size(), 1u);
    EXPECT_EQ(outer_copy.get_component<Linker>()->inside.get(), outer_copy.children()[0]);

    GameObject& again = rt().spawn(second);  // after the nested one, the room is reused
    ASSERT_EQ(again.children().size(), 1u);
    EXPECT_EQ(again.get_component<Linker>()->inside.get(), again.children()[0]);
    EXPECT_EQ(again.get_component<Linker>()->outside.get(), &first_part);
}

// Messages name a field by its value, as the scene data names it.
TEST_F(ObjectsTest, AFieldIsNamedByItsValue) {
    TypeRegistry::global().add<Linker>("Linker");
    auto& link = rt().create_object("link").add_component<Linker>();
    // The field is given by its address inside this very component, so the same member of another
    // Linker would not do.
    EXPECT_EQ(field_name(link, &link.inside), "inside");
    EXPECT_EQ(field_name(link, &link.list), "list");
    EXPECT_EQ(field_name(link, &link.number), "number");
    // A variable of a matching type that lies outside the component, so no field matches it.
    const int elsewhere = 0;
    EXPECT_EQ(field_name(link, &elsewhere), "?");
    // A type without fields has no name to give.
    auto& marker = rt().create_object("marker").add_component<Marker>();
    EXPECT_EQ(field_name(marker, &marker), "?");
}

}  // namespace
}  // namespace sp
