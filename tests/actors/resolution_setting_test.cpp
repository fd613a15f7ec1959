// The resolution setting: what the store holds is read safely, the settings row flips it,
// keeps it and shows it, and a build that cannot change its drawing size shows no row.

#include "actors/resolution_setting.h"

#include <gtest/gtest.h>

#include "actors/register.h"
#include "core/log.h"
#include "core/runtime.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class ResolutionSettingTest : public test::RuntimeTest {
protected:
    ResolutionSettingTest() { register_actor_components(); }

    ResolutionPanel& panel() {
        GameObject& g = rt().create_object("Resolution");
        label_ = &rt().create_object("Resolution label", &g).add_component<Text>();
        auto& p = g.add_component<ResolutionPanel>();
        p.label = label_;
        rt().step_frame(0.0);
        return p;
    }

    Text* label_ = nullptr;
};

TEST_F(ResolutionSettingTest, TheStoredLimitIsOneOrTwo) {
    struct Case {
        bool stored;
        int32_t value, limit;
    };
    // Nothing stored, the two choices, and values a hand-edited save might hold.
    for (Case c : {Case{false, 0, 2}, Case{true, 1, 1}, Case{true, 2, 2}, Case{true, 0, 2},
                   Case{true, 3, 2}, Case{true, -1, 2}}) {
        SCOPED_TRACE(c.value);
        if (c.stored) rt().store().write(ResolutionSetting::kKey, c.value);
        EXPECT_EQ(ResolutionSetting::pixel_ratio_limit(rt().store()), c.limit);
    }
}

TEST_F(ResolutionSettingTest, TheRowFlipsTheSettingAndKeepsIt) {
    ResolutionPanel& p = panel();
    // The desktop draws at the window's own size: there is nothing to choose.
    EXPECT_EQ(p.object().active_self(), ResolutionSetting::kAdjustable);

    p.Resolution("toggle");
    EXPECT_EQ(ResolutionSetting::pixel_ratio_limit(rt().store()), ResolutionSetting::kFast);
    EXPECT_EQ(label_->text, "RESOLUTION: FAST");
    EXPECT_FALSE(rt().store().dirty()) << "kept at once";
    p.Resolution("toggle");
    EXPECT_EQ(ResolutionSetting::pixel_ratio_limit(rt().store()), ResolutionSetting::kSharp);
    EXPECT_EQ(label_->text, "RESOLUTION: SHARP");

    LogCapture log;
    p.Resolution("louder");
    EXPECT_EQ(ResolutionSetting::pixel_ratio_limit(rt().store()), ResolutionSetting::kSharp);
    EXPECT_TRUE(log.contains("Resolution has no argument \"louder\"", LogLevel::warn))
        << log.joined();
}

}  // namespace
}  // namespace sp
