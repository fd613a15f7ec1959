#pragma once
// A headless runtime with physics, audio and the combat components registered, and helpers
// for the small scenes the combat tests build: effect templates that can be counted by tag,
// frame and fixed-step runners, and comparisons of placements.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "combat/register.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/runtime.h"
#include "expect_vec.h"
#include "match/progress.h"
#include "match/records.h"
#include "physics_fixture.h"
#include "platform/audio/audio.h"

namespace sp::test {

inline constexpr float kFixedStep = static_cast<float>(GameTime::kFixedStep);
// A frame length that adds up without rounding, so a number of frames is an exact time.
inline constexpr double kFrame = 1.0 / 64.0;

class CombatTest : public PhysicsTest {
protected:
    CombatTest() {
        register_audio_components();
        register_combat_components();
        audio_ = &rt().add_service(std::make_unique<Audio>(rt()));
    }

    Audio& audio() { return *audio_; }

    // A template whose copies carry a tag of the same name, so spawns can be counted.
    GameObject& marker_template(const std::string& name) {
        GameObject& t = rt().create_template(name);
        t.set_tag(name);
        return t;
    }
    static TemplateRef ref_to(const GameObject& t) { return TemplateRef{t.ref()}; }
    int count(const std::string& tag) const { return runtime_->count_with_tag(tag); }

    int32_t coins() const { return progress::coins(runtime_->store()); }

    void frame() { rt().step_frame(kFrame); }
    void frames(int n) { rt().run_frames(n, kFrame); }
    // A frame with no game time in it: starts and updates run, no fixed step does.
    void empty_frame() { rt().step_frame(0.0); }

    // Sound files and textures are optional assets; their notes are not what these tests
    // check, and the lines the components write are read from here.
    LogCapture log_{true};

private:
    Audio* audio_;
};

// The fields a component type offers scene data (the game's own state left out), in order.
inline std::vector<std::string> scene_fields(const char* type) {
    std::vector<std::string> names;
    if (const TypeInfo* info = TypeRegistry::global().find(type))
        for (const FieldInfo& f : info->fields)
            if (!f.code_only) names.push_back(f.name);
    return names;
}

}  // namespace sp::test
