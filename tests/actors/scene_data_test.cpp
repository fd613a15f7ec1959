// The actor components as scene data names them: field names and defaults, a mission-like
// scene read from JSON, and the squad hand-over before anything starts.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actor_fixture.h"
#include "actors/bot.h"
#include "actors/fps_controller.h"
#include "actors/look_control.h"
#include "actors/scene_utilities.h"
#include "actors/smooth_follow.h"
#include "actors/spawners.h"
#include "actors/squad_member_setter.h"
#include "ai/register.h"
#include "ai/squad.h"
#include "core/scene_loader.h"
#include "match/records.h"

namespace sp {
namespace {

using json = nlohmann::json;

// Records, when it starts, the squad list its leader holds at that moment.
struct SquadStartProbe : Component {
    // Filled in from scene data by id; start() allows for null.
    Ref<SquadLeader> leader;
    bool started_with_list = false;
    size_t members_at_start = 0;
    void start() override {
        // Copies the state as it is now, since a check made after the frame could not tell a list
        // handed over in time from one that came late. An absent list counts as 0 members.
        started_with_list = leader && leader->squad_members != nullptr;
        members_at_start = started_with_list ? leader->squad_members->size() : 0;
    }
    static void describe(TypeBuilder<SquadStartProbe>& t) {
        t.field("leader", &SquadStartProbe::leader);
    }
};

// Writes small scenes as JSON, loads them through the runtime and checks the components that come
// out. object() and player_objects() build the data, load() brings it to life, and component_on()
// fetches a component by the name of its object.
class SceneDataTest : public test::ActorTest {
protected:
    SceneDataTest() {
        // Types named in a scene must be registered before load() looks them up, the probe
        // included.
        register_ai_components();
        TypeRegistry::global().add<SquadStartProbe>("SquadStartProbe");
    }

    // Loads `objects` as scene 9; the errors when it does not load.
    std::string load(const json& objects) {
        const auto file = dir_.path() / "scene.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement; a
        // named stream still open during the load could leave the file incomplete.
        std::ofstream(file) << json{{"objects", objects}}.dump(2);
        rt().register_scene(9, file);
        // Empty means success, so tests compare with an empty string and gtest prints the failure
        // text when the load goes wrong.
        return rt().load_scene_now(9) ? std::string() : rt().failure();
    }

    template <class T>
    T* component_on(const char* name) {
        // The true also finds inactive objects, such as Flash after it has switched itself off. A
        // missing object gives null.
        GameObject* g = rt().find_by_name(name, true);
        return g ? g->get_component<T>() : nullptr;
    }

    static json object(const char* name, json components = json::array()) {
        // The name doubles as the id, so a field refers to another object by its name, and names
        // within one scene have to differ.
        return json{{"name", name}, {"id", name}, {"components", std::move(components)}};
    }

    // A player with FpsC and LookControl, and the objects they name.
    static json player_objects(size_t guns) {
        json gun_ids = json::array();
        json children = json::array();
        // Each id goes into the guns field and onto a child object, since a reference without its
        // object would have nothing to resolve to. Eleven guns give gun0 to gun10.
        for (size_t i = 0; i < guns; ++i) {
            const std::string id = "gun" + std::to_string(i);
            gun_ids.push_back(id);
            children.push_back(object(id.c_str()));
        }
        // Braces from the outside in: the list of components, one component, one key with its
        // value.
        children.push_back(object("model", {{{"type", "Animator"}}}));
        children.push_back(object("walk"));
        children.push_back(object("jump", {{{"type", "AudioSource"}, {"clip", "jump"}}}));
        children.push_back(object("cam"));
        json player = object("Player", {{{"type", "CharacterController"}},
                                        {{"type", "FpsC"},
                                         {"speed", 4},
                                         {"jumpSpeed", 9},
                                         {"gravity", 25},
                                         {"player", "model"},
                                         {"walksound", "walk"},
                                         {"JumpSound", "jump"},
                                         {"guns", gun_ids},
                                         {"Btns", {"btn0", "btn1"}}},
                                        {{"type", "LookControl"},
                                         {"sensitivity", 0.2},
                                         {"camera", "cam"},
                                         {"pitchLimit", 70}}});
        player["children"] = children;
        // The player comes before the buttons it refers to, so references have to be resolved once
        // the objects exist, not while each one is read in turn.
        return json::array({player, object("btn0"), object("btn1")});
    }

    test::TempDir dir_{"strikepoint-actor-scene"};
};

TEST_F(SceneDataTest, FieldsCarryTheNamesOfTheSceneDataInOrder) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> types = {
        {"FpsC",
         {"speed", "jumpSpeed", "gravity", "moveDirection", "controller", "player", "walksound",
          "JumpSound", "guns", "Btns"}},
        {"LookControl", {"sensitivity", "camera", "pitchLimit"}},
        {"SmoothFollow",
         {"target", "distance", "height", "heightDamping", "rotationDamping", "frameBack",
          "frameSide", "frameRise", "orbitDistance", "orbitHeight", "orbitSpeed"}},
        {"CutPos", {"Helicopter"}},
        {"Parentnull", {}},
        {"RotationGuns", {}},
        {"AutoFalse", {"time"}},
        {"Spawner",
         {"spawnTemplate", "maxAmount", "maxInterval", "maxRadius", "maxScale", "lastSpawnTime",
          "tempInterval"}},
        {"PlayerSpawner", {"spawnTemplate"}},
        {"Bot",
         {"thrusterStrength", "thrusterDistance", "additionalMass", "parachuteHeight", "thrusters",
          "tempDrag"}},
        {"SquadMemberSetter", {"captain", "squadMembers"}},
    };
    for (const auto& [type, fields] : types) {
        const TypeInfo* info = TypeRegistry::global().find(type);
        ASSERT_NE(info, nullptr) << type;
        std::vector<std::string> names;
        for (const FieldInfo& f : info->fields) names.push_back(f.name);
        EXPECT_EQ(names, fields) << type;
    }
    const TypeInfo* fpsc = TypeRegistry::global().find("FpsC");
    ASSERT_NE(fpsc->handler("Btn"), nullptr);
    EXPECT_EQ(fpsc->handler("Btn")->arg, HandlerArg::Kind::text);
    // Game state is listed for copies, but is not scene data.
    const std::pair<const char*, const char*> state[] = {{"FpsC", "moveDirection"},
                                                         {"Spawner", "lastSpawnTime"},
                                                         {"Spawner", "tempInterval"},
                                                         {"Bot", "tempDrag"}};
    for (const auto& [type, field] : state)
        EXPECT_TRUE(TypeRegistry::global().find(type)->field(field)->code_only) << field;
}

TEST_F(SceneDataTest, FreshComponentsHoldTheirDefaults) {
    // These are the values a component has before scene data or code touches it. They are compared
    // exactly because nothing has been computed from them.
    const FpsC fpsc;
    EXPECT_EQ(fpsc.speed, 6.f);
    EXPECT_EQ(fpsc.jumpSpeed, 8.f);
    EXPECT_EQ(fpsc.gravity, 20.f);
    EXPECT_EQ(fpsc.move_direction(), Vec3(0.f));
    const LookControl look;
    EXPECT_EQ(look.sensitivity, 0.15f);
    EXPECT_EQ(look.pitchLimit, 80.f);
    const SmoothFollow follow;
    EXPECT_EQ(follow.distance, 10.f);
    EXPECT_EQ(follow.height, 5.f);
    EXPECT_EQ(follow.heightDamping, 2.f);
    EXPECT_EQ(follow.rotationDamping, 3.f);
    EXPECT_EQ(AutoFalse().time, 0.f);
    const Spawner spawner;
    EXPECT_EQ(spawner.maxAmount, 0);
    EXPECT_EQ(spawner.maxInterval, 0.f);
    EXPECT_EQ(spawner.maxRadius, 0.f);
    EXPECT_EQ(spawner.maxScale, 1);
    const Bot bot;
    EXPECT_EQ(bot.thrusterStrength, 0.f);
    EXPECT_EQ(bot.thrusterDistance, 0.f);
    EXPECT_EQ(bot.additionalMass, 0.f);
    EXPECT_EQ(bot.parachuteHeight, 50.f);
}

TEST_F(SceneDataTest, AMissionLikeSceneLoadsAndRuns) {
    json objects = player_objects(FpsC::kGunEntries);
    objects.push_back(object("heli"));
    // Together with the player, these objects cover the actor types listed in the field test
    // except SquadMemberSetter, which has its own tests below. Both spawners get a null template,
    // so the run also covers references left empty.
    for (json o : {object("Follow", {{{"type", "SmoothFollow"},
                                      {"distance", 8},
                                      {"height", 3},
                                      {"heightDamping", 1},
                                      {"rotationDamping", 4}}}),
                   object("Chaser", {{{"type", "CutPos"}, {"Helicopter", "heli"}}}),
                   object("Spin", {{{"type", "RotationGuns"}}, {{"type", "Parentnull"}}}),
                   object("Flash", {{{"type", "AutoFalse"}, {"time", 0.5}}}),
                   object("Spawner", {{{"type", "Spawner"},
                                       {"spawnTemplate", nullptr},
                                       {"maxAmount", 3},
                                       {"maxInterval", 2},
                                       {"maxRadius", 4},
                                       {"maxScale", 3}}}),
                   object("Start", {{{"type", "PlayerSpawner"}, {"spawnTemplate", nullptr}}}),
                   object("Drone", {{{"type", "SphereCollider"}},
                                    {{"type", "Rigidbody"}, {"use_gravity", false}},
                                    {{"type", "Bot"},
                                     {"thrusterStrength", 10},
                                     {"thrusterDistance", 2},
                                     {"additionalMass", 1},
                                     {"parachuteHeight", 30},
                                     {"thrusters", {"Drone"}}}})})
        objects.push_back(o);
    objects.push_back(object("bullet"));
    // object() takes no tag, so it is added afterwards. The scene names no target for Follow,
    // which is expected to settle on this object and not on Drone, whose Bot is a component and
    // not a tag.
    objects.back()["tag"] = "Bot";
    ASSERT_EQ(load(objects), "");

    FpsC* fpsc = component_on<FpsC>("Player");
    ASSERT_NE(fpsc, nullptr);
    EXPECT_EQ(fpsc->speed, 4.f);
    EXPECT_EQ(fpsc->jumpSpeed, 9.f);
    EXPECT_EQ(fpsc->gravity, 25.f);
    EXPECT_EQ(fpsc->guns.size(), FpsC::kGunEntries);
    EXPECT_EQ(fpsc->JumpSound.get(), rt().find_by_name("jump"));
    LookControl* look = component_on<LookControl>("Player");
    EXPECT_EQ(look->sensitivity, 0.2f);
    EXPECT_EQ(look->pitchLimit, 70.f);
    EXPECT_EQ(look->camera.get(), rt().find_by_name("cam"));
    EXPECT_EQ(component_on<SmoothFollow>("Follow")->distance, 8.f);
    EXPECT_EQ(component_on<AutoFalse>("Flash")->time, 0.5f);
    EXPECT_EQ(component_on<Spawner>("Spawner")->maxScale, 3);
    EXPECT_EQ(component_on<Bot>("Drone")->parachuteHeight, 30.f);

    // Enough frames for the components to start and for Flash to run past its time of 0.5.
    rt().run_frames(60);
    EXPECT_FALSE(rt().has_failed());
    // The data does not name a controller; FpsC ends up with the one on its own object.
    EXPECT_EQ(fpsc->controller.get(), component_on<CharacterController>("Player"));
    EXPECT_EQ(component_on<SmoothFollow>("Follow")->target.get(), rt().find_by_name("bullet"));
    EXPECT_FALSE(rt().find_by_name("Flash", true)->active_self());
    EXPECT_TRUE(input().cursor_locked());
    // The button handler as the scene's buttons reach it.
    SelectionRecord::GunCount = 0;
    HandlerArg off;
    off.kind = HandlerArg::Kind::text;
    off.text = "off";
    // Goes through the registry by name instead of calling the method directly, so the
    // registration is tested along with the handler.
    TypeRegistry::global().find("FpsC")->handler("Btn")->call(*fpsc, off);
    EXPECT_TRUE(rt().find_by_name("gun10", true)->active_self());
    EXPECT_FALSE(rt().find_by_name("gun0", true)->active_self());
}

TEST_F(SceneDataTest, APlayerWithTooFewGunsIsAnErrorInTheData) {
    // Ten guns, gun0 to gun9, are one short. The load itself has to fail, before a handler can
    // reach for an entry that is not there.
    const std::string failure = load(player_objects(10));
    EXPECT_NE(failure, "");
    EXPECT_TRUE(log_.contains("needs at least 11 entries, has 10", LogLevel::error))
        << log_.joined();
}

TEST_F(SceneDataTest, SquadMembersReachTheLeaderBeforeAnythingStarts) {
    json objects = json::array();
    // Leader and probe stand ahead of the setter, so a hand-over made in the setter's own start()
    // could come after the probe's and leave it without a list.
    objects.push_back(object("leader", {{{"type", "SquadLeader"}}}));
    objects.push_back(object("probe", {{{"type", "SquadStartProbe"}, {"leader", "leader"}}}));
    objects.push_back(object("f1", {{{"type", "SquadFollower"}}}));
    objects.push_back(object("f2", {{{"type", "SquadFollower"}}}));
    objects.push_back(object(
        "setter",
        {{{"type", "SquadMemberSetter"}, {"captain", "leader"}, {"squadMembers", {"f1", "f2"}}}}));
    // No frame is stepped between the load and the checks that follow, so the hand-over cannot
    // wait for one.
    ASSERT_EQ(load(objects), "");

    auto* leader = component_on<SquadLeader>("leader");
    auto* setter = component_on<SquadMemberSetter>("setter");
    ASSERT_NE(leader->squad_members, nullptr) << "handed over as the scene came to life";
    // Pointers are compared, so a copy with equal members would fail.
    EXPECT_EQ(leader->squad_members.get(), setter->squadMembers.get()) << "the same list";
    ASSERT_EQ(leader->squad_members->size(), 2u);
    EXPECT_EQ((*leader->squad_members)[0].get(), component_on<SquadFollower>("f1"));
    EXPECT_EQ((*leader->squad_members)[1].get(), component_on<SquadFollower>("f2"));

    rt().step_frame(1.0 / 60.0);
    auto* probe = component_on<SquadStartProbe>("probe");
    EXPECT_TRUE(probe->started_with_list);
    EXPECT_EQ(probe->members_at_start, 2u);
}

TEST_F(SceneDataTest, TheLeaderSeesLaterChangesToTheHandedList) {
    GameObject& leader_obj = rt().create_object("leader");
    auto& leader = leader_obj.add_component<SquadLeader>();
    auto& follower = rt().create_object("follower").add_component<SquadFollower>();
    auto list = std::make_shared<std::vector<Ref<SquadFollower>>>();

    GameObject& setter_obj = rt().create_object("setter");
    // Inactive first: on an active object the component would come to life as soon as it is added,
    // with captain and squadMembers still empty and nothing to hand over.
    setter_obj.set_active(false);
    auto& setter = setter_obj.add_component<SquadMemberSetter>();
    setter.captain = &leader;
    setter.squadMembers = list;
    EXPECT_EQ(leader.squad_members, nullptr) << "nothing before it is created";
    setter_obj.set_active(true);
    ASSERT_EQ(leader.squad_members, list);

    // Added after the hand-over; members() shows it only because leader and setter share one
    // vector.
    list->push_back(&follower);
    EXPECT_EQ(leader.members(), std::vector<SquadFollower*>{&follower});
}

}  // namespace
}  // namespace sp
