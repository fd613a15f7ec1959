#include "frontend/showcase.h"

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

void SplashLoader::start() { start_routine(LoadScene()); }

namespace {
constexpr int kMenuScene = 1;
}

Routine SplashLoader::LoadScene() {
    co_await wait(kPauseSeconds);
    runtime().load_scene(kMenuScene);
}

void SplashLoader::Skip() { runtime().load_scene(kMenuScene); }

void SplashLoader::describe(TypeBuilder<SplashLoader>& t) {
    t.handler("Skip", &SplashLoader::Skip);
}

void autorotate::start() { start_routine(active()); }

Routine autorotate::active() {
    if (tavrine.size() < kRevealed)
        log::warn("autorotate on \"", object().name(), "\": tavrine has ", tavrine.size(),
                  " of its ", kRevealed, " entries; only those are revealed");
    for (size_t i = 0; i < static_cast<size_t>(kRevealed) && i < tavrine.size(); ++i) {
        co_await wait(0.4f);
        if (GameObject* g = tavrine[i].get()) g->set_active(true);
    }
}

void autorotate::fixed_update() {
    object().rotate(Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
}

void autorotate::describe(TypeBuilder<autorotate>& t) {
    t.field("x", &autorotate::x);
    t.field("y", &autorotate::y);
    t.field("z", &autorotate::z);
    t.field("tavrine", &autorotate::tavrine).required().min_size(kRevealed);
}

void TouchRotation::on_create() { rotatespeedModifier = 0.7f; }

void TouchRotation::update() {
    Input* input = Input::of(runtime());
    if (!input || input->touch_count() == 0) {
        // Scaled by the frame time, so the idle spin turns 10 units a second at any frame rate.
        object().rotate(Vec3(0.f, 10.f * runtime().time().delta_time(), 0.f));
        return;
    }
    touch = input->touch(0);
    // A finger resting on the screen stops the idle spin without turning the model.
    if (touch.phase != TouchPhase::moved) return;
    // The sign is reversed: with the modifier at 0.7, a delta.x of 10 gives an angle of -7 about
    // the up axis.
    rotationy = angle_axis(-(touch.delta.x * rotatespeedModifier), kUp);
    object().rotate_world(rotationy);
}

void TouchRotation::describe(TypeBuilder<TouchRotation>& t) {
    // The turn per pixel is the game's own, not scene data.
    t.field("rotationy", &TouchRotation::rotationy).code_only();
    t.field("rotatespeedModifier", &TouchRotation::rotatespeedModifier).code_only();
}

}  // namespace sp
