#pragma once
// A player's gun in a small headless scene: a main camera and the gun at the origin, both
// looking along +z, every object the weapon shows and hides (the fire buttons within the group
// a reload hides), a blood template, a reload clip, and helpers for targets in front of the
// gun and for stepping fixed steps.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/register.h"
#include "combat/register.h"
#include "combat/weapon.h"
#include "combat/zones.h"
#include "core/log.h"
#include "core/runtime.h"
#include "match/records.h"
#include "physics_fixture.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/camera.h"
#include "platform/nav/navigation.h"
#include "platform/ui/ui.h"

namespace sp::test {

inline constexpr float kStep = static_cast<float>(GameTime::kFixedStep);
inline constexpr const char* kShotClip = "shot";
inline constexpr const char* kBloodTag = "Blood";

class WeaponTest : public PhysicsTest {
protected:
    WeaponTest() {
        register_audio_components();
        register_animation_components();
        register_ui_components();
        register_nav_components();
        register_ai_components();
        register_combat_components();
        audio_ = &rt().add_service(std::make_unique<Audio>(rt()));
        // A mission under way: more than one kill to go.
        MatchRecord::enemycounter = 5;

        camera_object_ = &rt().create_object("Main Camera");
        camera_object_->set_tag("MainCamera");
        camera_ = &camera_object_->add_component<Camera>();

        crosshair_ = &rt().create_object("crosshair");
        target_crosshair_ = hidden("target crosshair");
        health_bg_ = hidden("Healt_bg");
        bar_ = &rt().create_object("health bar").add_component<Image>();
        bar_->fill_method = FillMethod::horizontal;
        label_ = &rt().create_object("health label").add_component<Text>();
        reloading_ = hidden("reloading");
        // The fire buttons sit in the group a reload hides, as on the mission screen.
        controls_ = &rt().create_object("gameplay_btn");
        fire_button_ = &rt().create_object("Shotbtn1", controls_);
        final_button_ = hidden("ShootBtn2");
        final_button_->set_parent(controls_);
        bullet_pos_ = &rt().create_object("Bullet_Pos");
        blood_ = &rt().create_template("Blood");
        blood_->set_tag(kBloodTag);
    }

    // The gun, its aiming head and its model with the reload clip; the weapon starts with
    // the first frame. Recoil is off here, so shot rays keep to the head's rest axis; the
    // recoil tests switch it on.
    Weapon& gun(WeaponType type = WeaponType::Pistol, GameObject* parent = nullptr) {
        gun_ = &rt().create_object("gun", parent);
        head_ = &rt().create_object("Head", gun_);
        model_ = &rt().create_object("model", gun_);
        Animation& animation = model_->add_component<Animation>();
        animation.play_automatically = false;
        AnimationClipData reload;
        reload.name = "Reload";
        reload.length = 1.f;
        animation.clips.push_back(reload);
        animation_ = &animation;

        Weapon& w = gun_->add_component<Weapon>();
        w.weaponType = type;
        w.recoil = false;
        w.Healt_bg = health_bg_;
        w.img = &bar_->object();
        w.healtshown = &label_->object();
        w.reloading = reloading_;
        w.Shotbtn1 = fire_button_;
        w.ShootBtn2 = final_button_;
        w.Bullet_Pos = bullet_pos_;
        w.Head = head_;
        w.Blood = TemplateRef{blood_->ref()};
        w.ShootingSounds = {ClipRef{kShotClip}};
        w.croshairs = {crosshair_, target_crosshair_};
        w.gameplay_btn = controls_;
        w.bulletcounter = 100;
        weapon_ = &w;
        return w;
    }

    GameObject* hidden(const char* name) {
        GameObject& g = rt().create_object(name);
        g.set_active(false);
        return &g;
    }

    // A box straight ahead of the gun, its near face at z - 1.
    GameObject& target(float z, const char* tag = "Untagged", const char* name = "target") {
        GameObject& o = box(Vec3(0.f, 0.f, z), Vec3(2.f), name);
        o.set_tag(tag);
        return o;
    }

    // Runs frames of one fixed step each until `n` more fixed steps have run.
    void steps(int n) {
        const uint64_t want = rt().time().fixed_step_count() + static_cast<uint64_t>(n);
        for (int guard = 0; rt().time().fixed_step_count() < want && guard < 4 * n + 8; ++guard)
            rt().step_frame(GameTime::kFixedStep);
        ASSERT_EQ(rt().time().fixed_step_count(), want);
    }

    // Shots that passed the rate gate: each plays one shot sound.
    int shots() const {
        int n = 0;
        for (const PlayRecord& p : audio_->plays()) n += p.clip == kShotClip ? 1 : 0;
        return n;
    }
    int bloods() const { return runtime_->count_with_tag(kBloodTag); }

    // The spawned copies under the gun that carry a component T, in spawn order.
    template <class T>
    std::vector<T*> under_gun() const {
        std::vector<T*> out;
        for (GameObject* c : gun_->children())
            if (T* t = c->get_component<T>()) out.push_back(t);
        return out;
    }

    // Degrees of `v` above the horizontal plane.
    static float pitch_up(Vec3 v) {
        v = glm::normalize(v);
        return glm::degrees(std::asin(v.y));
    }

    Audio* audio_;
    Camera* camera_;
    GameObject* camera_object_;
    GameObject* crosshair_;
    GameObject* target_crosshair_;
    GameObject* health_bg_;
    Image* bar_;
    Text* label_;
    GameObject* reloading_;
    GameObject* fire_button_;
    GameObject* final_button_;
    GameObject* bullet_pos_;
    GameObject* controls_;
    GameObject* blood_;
    GameObject* gun_ = nullptr;
    GameObject* head_ = nullptr;
    GameObject* model_ = nullptr;
    Animation* animation_ = nullptr;
    Weapon* weapon_ = nullptr;
    // Sound files are optional assets; the missing-clip notes are not what these tests check.
    LogCapture log_{true};
};

inline ::testing::AssertionResult near_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace sp::test
