#pragma once
// Small components that scenes attach to their objects: CutPos chases a helicopter, Parentnull
// detaches its object, RotationGuns spins a showcase gun, AutoFalse switches short-lived
// indicators and effects off again, RemoveAfter clears spawned effects away.

#include "core/component.h"
#include "core/fields.h"
#include "core/routine.h"

namespace sp {

// Every fixed step: faces the helicopter and flies it forward at kSpeed.
class CutPos final : public Component {
public:
    static constexpr float kSpeed = 5.f;  // units per second, along the helicopter's forward

    ObjRef Helicopter;

    static void describe(TypeBuilder<CutPos>& t);

protected:
    void fixed_update() override;
};

// Detaches its object from its parent when created, keeping the world placement.
class Parentnull final : public Component {
protected:
    void on_create() override;
};

// Turns its object by 1 degree about its own vertical axis every fixed step.
class RotationGuns final : public Component {
protected:
    void fixed_update() override;
};

// Deactivates its object `time` seconds of game time after each activation.
class AutoFalse final : public Component {
public:
    float time = 0.f;

    static void describe(TypeBuilder<AutoFalse>& t);

protected:
    void on_enable() override;

private:
    Routine falsee();
};

// Removes its object `seconds` of game time after it is created: blood, flashes, bullet holes
// and other spawned effects that must not pile up.
class RemoveAfter final : public Component {
public:
    float seconds = 1.f;

    static void describe(TypeBuilder<RemoveAfter>& t);

protected:
    void start() override;
};

}  // namespace sp
