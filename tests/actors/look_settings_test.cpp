// The look settings in the store: defaults when nothing is stored, reading back what was
// written, and values that cannot be used.

#include "actors/look_settings.h"

#include <gtest/gtest.h>

#include "runtime_fixture.h"

namespace sp {
namespace {

// Checks the conversion between the look settings and the integers kept in the store. The
// sensitivity is stored in thousandths and is optional, so a caller can tell a player's choice
// from none and fall back on its own value; the inversion is a plain 0 or 1. Settings are written
// through one side and read through the other, once with a relaunch in between.
class LookSettingsTest : public test::RuntimeTest {};

TEST_F(LookSettingsTest, NothingStoredLeavesTheSensitivityUnsetAndYNotInverted) {
    const LookSettings s = LookSettings::read(rt().store());
    EXPECT_FALSE(s.sensitivity.has_value());
    EXPECT_FALSE(s.invert_y);
    EXPECT_FLOAT_EQ(s.sensitivity_or(0.3f), 0.3f);
}

TEST_F(LookSettingsTest, StoredValuesAreReadInThousandths) {
    rt().store().write("look_sensitivity_milli", 275);
    rt().store().write("look_invert_y", 1);
    const LookSettings s = LookSettings::read(rt().store());
    ASSERT_TRUE(s.sensitivity.has_value());
    EXPECT_FLOAT_EQ(*s.sensitivity, 0.275f);
    EXPECT_TRUE(s.invert_y);
}

TEST_F(LookSettingsTest, WrittenSettingsSurviveARelaunch) {
    LookSettings s;
    s.sensitivity = 0.2f;
    s.invert_y = true;
    s.write(rt().store());
    EXPECT_EQ(rt().store().read(LookSettings::kSensitivityKey), 200);
    EXPECT_EQ(rt().store().read(LookSettings::kInvertYKey), 1);
    relaunch();
    const LookSettings back = LookSettings::read(rt().store());
    ASSERT_TRUE(back.sensitivity.has_value());
    EXPECT_FLOAT_EQ(*back.sensitivity, 0.2f);
    EXPECT_TRUE(back.invert_y);
}

TEST_F(LookSettingsTest, AnUnsetSensitivityIsNotWritten) {
    LookSettings s;
    // Leaves the key absent instead of storing a default, which would override a scene's own
    // sensitivity; the inversion is written regardless.
    s.write(rt().store());
    EXPECT_FALSE(rt().store().contains(LookSettings::kSensitivityKey));
    EXPECT_EQ(rt().store().read(LookSettings::kInvertYKey), 0);
}

TEST_F(LookSettingsTest, AZeroOrNegativeStoredSensitivityCountsAsUnset) {
    // A sensitivity of 0 would stop the look from turning and a negative one would reverse it, so
    // neither is passed on.
    rt().store().write(LookSettings::kSensitivityKey, 0);
    EXPECT_FALSE(LookSettings::read(rt().store()).sensitivity.has_value());
    rt().store().write(LookSettings::kSensitivityKey, -40);
    EXPECT_FALSE(LookSettings::read(rt().store()).sensitivity.has_value());
}

}  // namespace
}  // namespace sp
