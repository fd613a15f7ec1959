// Keyframe animation: sampling, wrap modes, cross-fades, time scale, the Animator's states,
// and clip data from scene files.

#include "platform/animation/animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/log.h"
#include "core/runtime.h"
#include "core/scene_loader.h"
#include "core/statics.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Checks keyframe playback by stepping a headless runtime in 0.1 s frames and comparing object
// transforms with values worked out by hand. Clips start as JSON text, which is either decoded
// straight through the field codec or written to a scene file for the loader to read. The tests
// then share one path: build objects, attach clips, start a clip or state, run frames, read the
// pose. An automatic start uses up the first frame, so tests that rely on it expect one frame less
// of travel than they run, while an explicit play moves from its first frame on.
struct NoRefs final : RefResolver {
    // The clip JSON decoded here names no objects or templates, so both lookups can answer with an
    // empty reference and leave the error text untouched.
    ObjRef object(std::string_view, std::string&) override { return {}; }
    ObjRef template_root(std::string_view, std::string&) override { return {}; }
    const fs::path& asset_dir() const override { return dir; }
    // asset_dir returns a reference, so the empty path has to live in the resolver and not in a
    // temporary.
    fs::path dir;
};

// Decodes a JSON list of clips with the codec of the component field itself. A decoding failure is
// recorded and the test goes on with whatever was decoded, because the ASSERT macros cannot be
// used in a function that returns a value. Text that is not JSON at all throws from the parser
// instead.
std::vector<AnimationClipData> clips_from(const char* text) {
    std::vector<AnimationClipData> out;
    NoRefs refs;
    std::string err;
    EXPECT_TRUE(FieldCodec<std::vector<AnimationClipData>>::load(out, json::parse(text), refs, err))
        << err;
    return out;
}

// Angle between two rotations, in degrees.
float degrees_between(Quat a, Quat b) {
    // A quaternion and its negative are the same rotation, hence the abs. The min keeps rounding
    // from lifting the dot product above 1, where acos would give NaN. For example, a dot of
    // 0.9239 is the cosine of 22.5 degrees and yields an angle of 45.
    float d = std::min(1.f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.f * std::acos(d));
}

// The slide moves down and back while the gun turns a quarter round.
constexpr const char* kReload = R"([{"name": "Reload", "length": 1.2, "wrap": "once", "tracks": [
    {"path": "Slide/Magazine", "keys": [{"t": 0, "position": [0, 0, 0]},
                                        {"t": 0.6, "position": [0, -0.2, 0]},
                                        {"t": 1.2, "position": [0, 0, 0]}]},
    {"path": "", "keys": [{"t": 0, "rotation": [0, 0, 0]}, {"t": 1.2, "rotation": [0, 90, 0]}]}]},
  {"name": "Sway", "length": 1, "wrap": "loop", "tracks": [
    {"path": "Slide", "keys": [{"t": 0, "position": [0, 0, 0]}, {"t": 1, "position": [1, 0, 0]}]}]}
])";

// Holds the runtime and temporary folders that the Animation, Animator and scene tests build on,
// with a fresh set for each test.
class AnimationTest : public ::testing::Test {
protected:
    // Sway covers one unit in one second, so at this step each unscaled frame of it adds 0.1 to x.
    static constexpr double kFrame = 0.1;

    AnimationTest() {
        // The reset comes before registration and before the runtime is built, so both start after
        // leftovers of an earlier test have been dealt with.
        reset_statics();
        register_animation_components();
        RuntimeOptions o;
        o.save_dir = save_.path();
        o.asset_dir = assets_.path();
        runtime_ = test::make_headless_runtime(o);
    }
    ~AnimationTest() override {
        // Destroyed by hand, since the member's own destructor would run after this body and so
        // after the statics were reset.
        runtime_.reset();
        reset_statics();
    }
    Runtime& rt() { return *runtime_; }
    void frames(int n) { rt().run_frames(n, kFrame); }

    // A gun with a slide holding a magazine.
    GameObject& gun() {
        GameObject& g = rt().create_object("Gun");
        GameObject& slide = rt().create_object("Slide", &g);
        // Reload has no key at 5, 5, 5, so the magazine leaving this spot proves that a key was
        // applied.
        rt().create_object("Magazine", &slide).set_local_position(Vec3(5, 5, 5));
        return g;
    }
    // The lookup result is dereferenced unchecked, so the path must exist below g.
    static GameObject& child(GameObject& g, const char* path) { return *find_child_path(g, path); }

    void write_file(const std::string& rel, const std::string& text) {
        fs::path p = assets_.path() / rel;
        fs::create_directories(p.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a loader opens the file.
        std::ofstream(p, std::ios::binary) << text;
    }

    // Both folders are declared before the runtime. Members are destroyed in reverse order, so the
    // folders outlive it even if the constructor throws.
    test::TempDir save_{"strikepoint-save"};
    test::TempDir assets_{"strikepoint-assets"};
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(AnimationTest, KeysInterpolateAtTheirTimesOnAChildPath) {
    GameObject& g = gun();
    // Reload's track on the gun itself, the one with the empty path, sets rotation only. This
    // position is a marker that must come through unchanged.
    g.set_local_position(Vec3(1, 2, 3));
    auto& anim = g.add_component<Animation>();
    anim.clips = clips_from(kReload);
    GameObject& mag = child(g, "Slide/Magazine");

    // No frame has run yet, so the y of 0 read next can only come from play itself; the magazine
    // was created at y 5.
    ASSERT_TRUE(anim.play("Reload"));
    EXPECT_NEAR(mag.local_position().y, 0.f, 1e-6f) << "the first key shows at once";
    // Frames count from the end of the row before, while y and yaw are the absolute values
    // expected when the row is done.
    struct Step {
        int frames;
        float y, yaw;
    };
    // Straight lines between position keys, the shortest arc between rotation keys.
    const Step steps[] = {
        {3, -0.1f, 22.5f}, {3, -0.2f, 45.f}, {1, -0.1667f, 52.5f}, {2, -0.1f, 67.5f}};
    // The rows end at 0.3, 0.6, 0.7 and 0.9 s. At 0.7 s the second position segment is 0.1 of 0.6
    // s done, so y is -0.2 + 0.2 / 6 = -0.1667, and the yaw is 90 * 0.7 / 1.2 = 52.5. The running
    // time only labels failures.
    float t = 0.f;
    for (const Step& s : steps) {
        frames(s.frames);
        t += static_cast<float>(s.frames * kFrame);
        SCOPED_TRACE(t);
        EXPECT_NEAR(mag.local_position().y, s.y, 1e-4f);
        EXPECT_NEAR(mag.local_position().x, 0.f, 1e-6f);
        EXPECT_NEAR(degrees_between(g.local_rotation(), euler(0, s.yaw, 0)), 0.f, 0.05f);
        EXPECT_TRUE(anim.is_playing("Reload"));
    }
    EXPECT_EQ(g.local_position(), Vec3(1, 2, 3)) << "a channel no key sets is left alone";
    // Reload animates the magazine below the slide but has no track for the slide, whose own track
    // belongs to Sway.
    EXPECT_EQ(child(g, "Slide").local_position(), Vec3(0.f));
}

// A read track's rotations follow the shortest arc at an even pace, whatever way round the
// keys are written: the same turn as a slerp of the keys, from a hair to nearly a half round.
TEST(ClipSampling, RotationsBetweenKeysMatchTheShortestArcSlerp) {
    struct Case {
        const char* name;
        Vec3 from, to;  // Euler degrees
    };
    const Case cases[] = {{"a quarter turn", {0, 0, 0}, {0, 90, 0}},
                          {"three quarters one way: a quarter the other", {0, 0, 0}, {0, 270, 0}},
                          {"a tilted swing", {10, -20, 5}, {-35, 40, 15}},
                          {"nearly a half round", {0, 0, 0}, {0, 179, 0}},
                          {"a hair's breadth", {0, 30, 0}, {0, 30.001f, 0}},
                          {"no turn at all", {5, 5, 5}, {5, 5, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json clip = {{{"name", "Turn"},
                            {"tracks",
                             {{{"path", ""},
                               {"keys",
                                {{{"t", 0}, {"rotation", {c.from.x, c.from.y, c.from.z}}},
                                 {{"t", 1}, {"rotation", {c.to.x, c.to.y, c.to.z}}}}}}}}}};
        const AnimationTrack track = clips_from(clip.dump().c_str())[0].tracks[0];
        ASSERT_EQ(track.rotation_arcs.size(), 1u) << "the reader works out the turn once";
        const Quat a = euler(c.from.x, c.from.y, c.from.z), b = euler(c.to.x, c.to.y, c.to.z);
        for (float t : {0.f, 0.1f, 0.25f, 0.5f, 0.8f, 1.f}) {
            SCOPED_TRACE(t);
            const Quat got = *sample(track, t).rotation;
            EXPECT_NEAR(glm::length(got), 1.f, 1e-4f);
            EXPECT_LT(degrees_between(got, slerp_clamped(a, b, t)), 0.05f);  // the measure's own floor: 0.04
        }
    }
}

TEST_F(AnimationTest, LoopingClipWrapsAround) {
    GameObject& g = gun();
    auto& anim = g.add_component<Animation>();
    anim.clips = clips_from(kReload);
    anim.play("Sway");
    // 1.3 s into a clip of 1 s wraps to 0.3 s, where x is 0.3.
    frames(13);
    EXPECT_NEAR(child(g, "Slide").local_position().x, 0.3f, 1e-4f);
    EXPECT_TRUE(anim.is_playing("Sway"));
    EXPECT_FALSE(anim.is_playing("Reload"));
}

TEST_F(AnimationTest, OnceClipEndsOnItsLastKeyAndHoldsIt) {
    GameObject& g = gun();
    auto& anim = g.add_component<Animation>();
    // The clip names no wrap mode and so plays once. Its length of 0.45 s lies past the last key
    // at 0.3 s and also between two frames, which lets the test see the hold and the end
    // separately.
    anim.clips = clips_from(R"([{"name": "Kick", "length": 0.45, "tracks": [{"path": "Slide",
        "keys": [{"t": 0, "position": [0, 0, 0]}, {"t": 0.3, "position": [0, 0, -1]}]}]}])");
    anim.play("Kick");
    // At 0.4 s the last key has passed and the length has not, so the slide rests at -1 while the
    // clip still counts as playing.
    frames(4);
    EXPECT_TRUE(anim.is_playing("Kick")) << "the clip lasts past its last key";
    EXPECT_NEAR(child(g, "Slide").local_position().z, -1.f, 1e-6f);
    // 0.5 s is past the length, so the clip ends in this frame.
    frames(1);
    EXPECT_FALSE(anim.is_playing("Kick"));
    EXPECT_FALSE(anim.is_playing());
    child(g, "Slide").set_local_position(Vec3(0, 0, -3));  // the game may move it afterwards
    // Five more frames would give a clip that still wrote its last key the chance to pull the
    // slide back to -1.
    frames(5);
    EXPECT_NEAR(child(g, "Slide").local_position().z, -3.f, 1e-6f) << "an ended clip lets go";
}

TEST_F(AnimationTest, CrossFadeBlendsFromTheCurrentPoseOverItsLength) {
    GameObject& g = gun();
    auto& anim = g.add_component<Animation>();
    // Idle holds x at 1 with a single key. Aim's second key sets no rotation, so its yaw stays at
    // 90 throughout: each channel is interpolated only between the keys that set it.
    anim.clips = clips_from(R"([
      {"name": "Idle", "wrap": "loop", "length": 1, "tracks": [{"path": "Slide",
        "keys": [{"t": 0, "position": [1, 0, 0], "rotation": [0, 0, 0]}]}]},
      {"name": "Aim", "wrap": "loop", "length": 0.8, "tracks": [{"path": "Slide",
        "keys": [{"t": 0, "position": [3, 0, 0], "rotation": [0, 90, 0]},
                 {"t": 0.4, "position": [5, 0, 0]}]}]}])");
    GameObject& slide = child(g, "Slide");
    anim.play("Idle");
    frames(2);
    ASSERT_NEAR(slide.local_position().x, 1.f, 1e-6f);

    ASSERT_TRUE(anim.cross_fade("Aim", 0.4f));
    // The name query switches to the incoming clip at once, although the old pose still has full
    // weight.
    EXPECT_TRUE(anim.is_playing("Aim"));
    EXPECT_FALSE(anim.is_playing("Idle"));
    EXPECT_NEAR(slide.local_position().x, 1.f, 1e-6f) << "the blend starts at the current pose";
    // Aim itself moves from 3 to 5 over 0.4 s while its weight rises from 0 to 1.
    struct Step {
        int frames;
        float x, yaw;
    };
    // After one frame Aim is at 3.5 and its weight is 0.1 / 0.4 = 0.25, so x is 1 + 2.5 * 0.25 =
    // 1.625. After two it is at 4 with half the weight, giving 2.5. The last rows fall at 0.4 and
    // 0.5 s, where the fade is complete and Aim holds its last key, short of its 0.8 s wrap.
    const Step steps[] = {{1, 1.f + (3.5f - 1.f) * 0.25f, 22.5f},
                          {1, 1.f + (4.f - 1.f) * 0.5f, 45.f},
                          {2, 5.f, 90.f},
                          {1, 5.f, 90.f}};
    for (const Step& s : steps) {
        frames(s.frames);
        EXPECT_NEAR(slide.local_position().x, s.x, 1e-4f);
        EXPECT_NEAR(degrees_between(slide.local_rotation(), euler(0, s.yaw, 0)), 0.f, 0.05f);
    }
}

TEST_F(AnimationTest, TimeScaleZeroFreezesPlayback) {
    GameObject& g = gun();
    auto& anim = g.add_component<Animation>();
    anim.clips = clips_from(kReload);
    anim.play("Sway");
    frames(2);
    rt().time().set_time_scale(0.f);
    // At normal speed ten frames would be one whole turn of Sway and land on 0.2 again, so the
    // position alone would not tell; the later step of 0.1 shows the clock.
    frames(10);
    EXPECT_NEAR(child(g, "Slide").local_position().x, 0.2f, 1e-4f);
    EXPECT_TRUE(anim.is_playing("Sway")) << "paused, not stopped";
    rt().time().set_time_scale(0.5f);
    // Two frames at half scale make 0.1 s of game time, taking x from 0.2 to 0.3.
    frames(2);
    EXPECT_NEAR(child(g, "Slide").local_position().x, 0.3f, 1e-4f) << "scaled game time";
}

TEST_F(AnimationTest, DefaultClipPlaysAtStartAndACopyAnimatesItsOwnChildren) {
    GameObject& original = gun();
    auto& anim = original.add_component<Animation>();
    anim.clips = clips_from(kReload);
    anim.default_clip = "Sway";
    // Switched off on the original before any frame runs, as automatic play begins in the first
    // frame.
    anim.play_automatically = false;
    GameObject& copy = rt().spawn(original);
    // The switch goes on after the spawn, so it reaches the copy alone, and still ahead of the
    // copy's first frame.
    copy.get_component<Animation>()->play_automatically = true;
    frames(4);  // started in the first frame, moving from the second
    EXPECT_NEAR(child(copy, "Slide").local_position().x, 0.3f, 1e-4f);
    EXPECT_EQ(child(original, "Slide").local_position(), Vec3(0.f))
        << "the copy animates its own children, and the original was not set to play";
}

TEST_F(AnimationTest, ClipsOfATemplatePlayOnEachObjectsOwnParts) {
    GameObject& shared = rt().create_template("Gun clips");
    shared.add_component<Animation>().clips = clips_from(kReload);
    GameObject& a = gun();
    GameObject& b = gun();
    for (GameObject* g : {&a, &b}) {
        auto& anim = g->add_component<Animation>();
        anim.clips_of.root = shared.ref();
        anim.default_clip = "Sway";
    }
    frames(4);
    for (GameObject* g : {&a, &b}) EXPECT_NEAR(child(*g, "Slide").local_position().x, 0.3f, 1e-4f);
    EXPECT_TRUE(b.get_component<Animation>()->is_playing("Sway"));
    EXPECT_TRUE(b.get_component<Animation>()->play("Reload"));
    EXPECT_TRUE(b.get_component<Animation>()->clips.empty()) << "nothing copied";

    // A source without clips to give is told, and the object's own clips play.
    LogCapture log;
    GameObject& c = gun();
    auto& own = c.add_component<Animation>();
    own.clips_of.root = rt().create_template("Not clips").ref();
    own.clips = clips_from(kReload);
    own.default_clip = "Sway";
    frames(4);
    EXPECT_NEAR(child(c, "Slide").local_position().x, 0.3f, 1e-4f);
    EXPECT_TRUE(
        log.contains("\"clips_of\" names \"Not clips\", which has no Animation", LogLevel::warn))
        << log.joined();
}

TEST_F(AnimationTest, ACopyTakesOverThePoseOfWhatItReplacesAndBlendsIntoItsClip) {
    GameObject& before = gun();
    child(before, "Slide").set_local_position(Vec3(2, 0, 0));
    child(before, "Slide/Magazine").set_local_rotation(euler(Vec3(0, 30, 0)));
    GameObject& after = gun();
    rt().create_object("Extra", &after).set_local_position(Vec3(7, 7, 7));
    auto& anim = after.add_component<Animation>();
    anim.clips = clips_from(kReload);
    anim.default_clip = "Sway";
    anim.fade_in = 0.4f;
    copy_pose(before, after);
    EXPECT_EQ(child(after, "Slide").local_position(), Vec3(2, 0, 0));
    EXPECT_LT(
        degrees_between(child(after, "Slide/Magazine").local_rotation(), euler(Vec3(0, 30, 0))),
        1e-3f);
    EXPECT_EQ(child(after, "Extra").local_position(), Vec3(7, 7, 7)) << "a part of its own stays";

    frames(1);  // starts: still the pose it took over
    EXPECT_NEAR(child(after, "Slide").local_position().x, 2.f, 1e-4f);
    frames(2);  // half the fade in: half way from 2 to the clip's 0.2
    EXPECT_NEAR(child(after, "Slide").local_position().x, 1.1f, 1e-3f);
    frames(3);  // the fade is over: the clip alone
    EXPECT_NEAR(child(after, "Slide").local_position().x, 0.5f, 1e-3f);
}

// ---- Animator --------------------------------------------------------------------------

class AnimatorTest : public AnimationTest {
protected:
    // Walk is marked "once", yet as the default state it loops.
    Animator& soldier() {
        GameObject& g = rt().create_object("Soldier");
        rt().create_object("Body", &g);
        auto& a = g.add_component<Animator>();
        // Walk leaves out its wrap, which means once. It moves only the position and Die only the
        // rotation, so their effects on the same Body can be told apart.
        a.clips = clips_from(R"([
          {"name": "Walk", "length": 1, "tracks": [{"path": "Body",
            "keys": [{"t": 0, "position": [0, 0, 0]}, {"t": 1, "position": [1, 0, 0]}]}]},
          {"name": "Die", "length": 0.5, "wrap": "once", "tracks": [{"path": "Body",
            "keys": [{"t": 0, "rotation": [0, 0, 0]}, {"t": 0.5, "rotation": [90, 0, 0]}]}]}])");
        a.default_state = "Walk";
        return a;
    }
    // Walk moves one unit per second, so at normal speed this also reads as the seconds into its
    // current loop.
    static float body_x(const Animator& a) {
        return find_child_path(a.object(), "Body")->local_position().x;
    }
};

TEST_F(AnimatorTest, PlaysWhileEnabledFreezesWhenDisabledAndGoesOnWhenEnabledAgain) {
    Animator& a = soldier();
    frames(3);  // started in frame 1: 0.2 s in
    EXPECT_EQ(a.state(), "Walk");
    EXPECT_NEAR(body_x(a), 0.2f, 1e-4f);

    // Playback can be frozen through the component or through its object, and both must behave
    // alike.
    struct Freeze {
        const char* what;
        void (*set)(Animator&, bool on);
    };
    const Freeze freezes[] = {
        {"component", [](Animator& an, bool on) { an.set_enabled(on); }},
        {"object", [](Animator& an, bool on) { an.object().set_active(on); }},
    };
    // Carried from row to row: each one adds the single frame walked after thawing, so it ends at
    // 0.4.
    float x = 0.2f;
    for (const Freeze& f : freezes) {
        SCOPED_TRACE(f.what);
        f.set(a, false);
        // Walking on would have added 0.5 in these frames.
        frames(5);
        EXPECT_NEAR(body_x(a), x, 1e-4f) << "a frozen soldier holds its pose";
        f.set(a, true);
        // The frame after thawing already moves the body. Unlike the very first start, going on
        // costs no frame.
        frames(1);
        x += 0.1f;
        EXPECT_NEAR(body_x(a), x, 1e-4f) << "and walks on from there";
    }
    frames(8);  // 1.2 s into a 1 s clip
    EXPECT_NEAR(body_x(a), 0.2f, 1e-4f) << "the default state loops";
    EXPECT_TRUE(a.is_playing());
}

TEST_F(AnimatorTest, SpeedScalesPlayback) {
    // Three frames give 0.2 s of travel, so speed 2 reaches 0.4 and speed 0.5 reaches 0.1. A
    // negative speed holds the first pose instead of running backwards, which in a loop would show
    // as 0.8.
    const std::pair<float, float> cases[] = {{2.f, 0.4f}, {0.5f, 0.1f}, {0.f, 0.f}, {-1.f, 0.f}};
    for (auto [speed, x] : cases) {
        SCOPED_TRACE(speed);
        Animator& a = soldier();
        a.speed = speed;
        frames(3);
        EXPECT_NEAR(body_x(a), x, 1e-4f);
        // Each case uses a new soldier. The extra frame lets the removal take effect before the
        // next one is made.
        rt().destroy(a.object());
        frames(1);
    }
}

TEST_F(AnimatorTest, SetStateBlendsIntoAStateThatFollowsItsWrapMode) {
    Animator& a = soldier();
    // Leaves Walk at 0.2 s, the position that the body must keep once Die has taken over.
    frames(3);
    ASSERT_TRUE(a.set_state("Die"));
    EXPECT_EQ(a.state(), "Die");
    GameObject& body = *find_child_path(a.object(), "Body");
    frames(1);  // halfway through the fade: half of Die's 18 degrees at 0.1 s
    EXPECT_NEAR(degrees_between(body.local_rotation(), euler(9, 0, 0)), 0.f, 0.05f);
    // Six frames since the switch make 0.6 s, past both the fade and Die's 0.5 s length.
    frames(5);
    EXPECT_FALSE(a.is_playing()) << "Die plays once";
    EXPECT_NEAR(degrees_between(body.local_rotation(), euler(90, 0, 0)), 0.f, 0.05f);
    EXPECT_NEAR(body.local_position().x, 0.2f, 1e-4f) << "Die does not move the body";

    // An unknown name is refused whole: the call returns false, logs a warning and keeps the state
    // it had.
    LogCapture log;
    EXPECT_FALSE(a.set_state("Dance"));
    EXPECT_EQ(a.state(), "Die");
    EXPECT_TRUE(log.contains("has no clip \"Dance\"", LogLevel::warn));
}

// ---- clip data in scene files ----------------------------------------------------------

class AnimationSceneTest : public AnimationTest {
protected:
    // Pastes the type and the clip list into a one-object scene as raw text, so clips must be
    // valid JSON by itself. Each call overwrites the same scene file. The child named Magazine
    // gives the paths in the cases something to resolve to.
    SceneLoadResult load_clips(const std::string& type, const std::string& clips) {
        write_file("scenes/s.json", R"({"objects": [{"name": "Gun", "components": [{"type": ")" +
                                        type + R"(", "clips": )" + clips +
                                        R"(}], "children": [{"name": "Magazine"}]}]})");
        return load_scene_file(rt(), "scenes/s.json");
    }
};

TEST_F(AnimationSceneTest, ClipsFromSceneDataPlayAndMissingPathsAreReportedAtStart) {
    write_file("scenes/s.json", R"({"objects": [{"name": "Gun",
        "children": [{"name": "Magazine"}],
        "components": [{"type": "Animation", "default_clip": "Reload", "clips": [
          {"name": "Reload", "length": 1.2, "wrap": "once", "tracks": [
            {"path": "Magazine", "keys": [{"t": 0, "position": [0, 0, 0]},
                                          {"t": 0.6, "position": [0, -0.2, 0]},
                                          {"t": 1.2, "position": [0, 0, 0]}]},
            {"path": "Magazine/Bullet", "keys": [{"t": 0, "scale": [2, 2, 2]}]}]},
          {"name": "Idle", "tracks": [{"keys": [{"t": 0.5, "rotation": [0, 10, 0]}]}]}]}]}]})");
    rt().register_scene(0, fs::path("scenes/s.json"));
    // Capturing starts before the load, so a report is seen whether it comes from loading or from
    // the first frame.
    LogCapture log;
    ASSERT_TRUE(rt().load_scene_now(0)) << rt().failure();
    GameObject& g = *rt().find_by_name("Gun");
    auto& anim = *g.get_component<Animation>();
    ASSERT_EQ(anim.clips.size(), 2u);
    EXPECT_FLOAT_EQ(anim.find_clip("Idle")->length, 0.5f) << "no length: the last key's time";
    EXPECT_EQ(anim.find_clip("Idle")->wrap, WrapMode::once);
    // No test code calls play here; this default together with default_clip is what starts Reload.
    EXPECT_TRUE(anim.play_automatically);

    // Y is -0.2 * 0.3 / 0.6 = -0.1. The track without a target is only reported, and the rest of
    // its clip still plays.
    frames(4);  // 0.3 s in
    EXPECT_TRUE(anim.is_playing("Reload"));
    EXPECT_NEAR(child(g, "Magazine").local_position().y, -0.1f, 1e-4f);
    EXPECT_TRUE(log.contains("\"Magazine/Bullet\", which is not a child path", LogLevel::warn))
        << log.joined();
}

TEST_F(AnimationSceneTest, BadClipDataIsALoaderError) {
    struct Case {
        const char* clips;
        const char* error;
    };
    // Each error is a fragment to search for, not the whole message. In the looping case no length
    // is given, so it falls back to the last key's time of 0 and leaves nothing to wrap around. In
    // the duplicate case a missing path and an empty one both mean the object itself.
    const Case cases[] = {
        {R"([{"name": "A", "tracks": [{"path": "Magazine", "keys": [
            {"t": 0.6, "position": [0, 0, 0]}, {"t": 0.2, "position": [0, 1, 0]}]}]}])",
         "key 1: keys must be in rising time order: 0.2 comes after 0.6"},
        {R"([{"name": "A", "length": 1, "tracks": [{"path": "Magazine", "keys": [
            {"t": 0, "position": [0, 0, 0]}, {"t": 1.5, "position": [0, 1, 0]}]}]}])",
         "track 0 has a key at 1.5 s, after the clip's length of 1 s"},
        {R"([{"name": "A", "tracks": [{"keys": [{"t": -1, "scale": [1, 1, 1]}]}]}])",
         "cannot be negative"},
        {R"([{"name": "A", "wrap": "pingpong", "tracks": []}])", "\"wrap\": expected one of"},
        {R"([{"name": "A", "tracks": [{"keys": [{"t": 0}]}]}])", "sets none of"},
        {R"([{"name": "A", "tracks": [{"keys": [{"t": 0, "position": [0, 1]}]}]}])",
         "\"position\": expected a vector"},
        {R"([{"name": "A", "tracks": [{"keys": [{"t": 0, "colour": [0, 1, 0]}]}]}])",
         "unknown key \"colour\" in a key"},
        {R"([{"name": "A", "tracks": [{"path": "Magazine", "keys": []}]}])",
         "a list of at least one key"},
        {R"([{"name": "A", "tracks": [{"path": "a//b", "keys": [{"t": 0, "scale": [1, 1, 1]}]}]}])",
         "is not a child path"},
        {R"([{"name": "A", "tracks": [{"keys": [{"t": 0, "scale": [1, 1, 1]}]},
                                       {"path": "", "keys": [{"t": 0, "scale": [1, 1, 1]}]}]}])",
         "another track already animates the object itself"},
        {R"([{"name": "A", "wrap": "loop", "tracks": [{"keys": [{"t": 0, "scale": [1, 1, 1]}]}]}])",
         "a looping clip needs a length above 0"},
        {R"([{"name": "A", "tracks": []}, {"name": "A", "tracks": []}])",
         "entry 1: another clip is already named \"A\""},
        {R"([{"length": 1, "tracks": []}])", "needs a \"name\""},
        {R"({"name": "A", "tracks": []})", "expected a list of a clip"},
    };
    // Both components take the same clip data, so each case must fail in the same way for either.
    for (const char* type : {"Animation", "Animator"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type) + " " + c.clips);
            SceneLoadResult r = load_clips(type, c.clips);
            ASSERT_FALSE(r.ok());
            // One mistake must give exactly one error. The check is an ASSERT because the entry is
            // read right after it.
            ASSERT_EQ(r.errors.size(), 1u);
            EXPECT_NE(r.errors[0].find("field \"clips\""), std::string::npos) << r.errors[0];
            EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
        }
    }
    EXPECT_EQ(rt().object_count(), 0u) << "nothing of a bad file stays";
}

}  // namespace
}  // namespace sp
