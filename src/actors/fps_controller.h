#pragma once
// FpsC walks and jumps the player through its character controller with its own gravity,
// switches the walking animation and sound with the joystick, swaps the held gun for the
// alternative item on two buttons and hands over pickup weapons.

#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "platform/physics/physics.h"

namespace sp {

class FpsC final : public Component {
public:
    // Entries of `guns` beyond the selected gun.
    static constexpr int kFirstPickupGun = 7;  // 7, 8 and 9: the pickup weapons
    static constexpr int kLastPickupGun = 9;
    static constexpr int kAlternativeItem = 10;
    static constexpr size_t kGunEntries = 11;
    static constexpr size_t kButtonEntries = 2;

    float speed = 6.f;
    float jumpSpeed = 8.f;
    float gravity = 20.f;
    Ref<CharacterController> controller;  // taken at start
    ObjRef player;                        // its Animator plays the walk
    ObjRef walksound;                     // active while walking
    ObjRef JumpSound;                     // its AudioSource plays the jump
    std::vector<ObjRef> guns;
    std::vector<ObjRef> Btns;

    // The swap buttons: "on" takes the gun back, "off" takes the alternative item.
    void Btn(const std::string& s);

    // Current velocity in world axes.
    Vec3 move_direction() const { return moveDirection; }

    static void describe(TypeBuilder<FpsC>& t);

protected:
    void start() override;
    void fixed_update() override;
    void on_trigger_enter(Collider& other) override;

private:
    void take_pickup(int entry, GameObject& pickup);
    void set_gun(int entry, bool on);
    void set_button(int entry, bool on);

    Vec3 moveDirection{0.f};
};

}  // namespace sp
