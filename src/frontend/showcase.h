#pragma once
// The splash scene's loader and the menu's showcase models: SplashLoader moves on to the main
// menu after a fixed pause, or at once when the player taps; autorotate reveals eight objects one
// after another and spins its object every fixed step; TouchRotation turns a model under a
// horizontal drag and spins it slowly while the screen is not touched.

#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "platform/input/input.h"

namespace sp {

class SplashLoader final : public Component {
public:
    // How long the splash shows before the menu loads by itself.
    static constexpr float kPauseSeconds = 6.f;

    // A tap on the splash: the menu at once.
    void Skip();
    static void describe(TypeBuilder<SplashLoader>& t);

protected:
    void start() override;

private:
    Routine LoadScene();
};

class autorotate final : public Component {
public:
    int32_t x = 0, y = 0, z = 0;  // degrees per fixed step about the object's own axes
    std::vector<ObjRef> tavrine;

    static constexpr int kRevealed = 8;

    static void describe(TypeBuilder<autorotate>& t);

protected:
    void start() override;
    void fixed_update() override;

private:
    Routine active();
};

class TouchRotation final : public Component {
public:
    Touch touch;
    Quat rotationy = identity_rotation();
    float rotatespeedModifier = 0.f;

    static void describe(TypeBuilder<TouchRotation>& t);

protected:
    void on_create() override;
    void update() override;
};

}  // namespace sp
