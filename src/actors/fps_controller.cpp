/*
 * Turns the input axes into a velocity each fixed step, subtracts gravity and moves the character
 * controller by it; moveDirection carries that velocity over to the next step. Separately, the
 * button handler and the trigger callback switch entries of guns and Btns, all through set_entry,
 * which checks the index. No field records the gun in hand: it shows only in which objects are
 * active, so each switch must also turn the others off.
 */
#include "actors/fps_controller.h"

#include "match/records.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "core/log.h"
#include "core/runtime.h"

namespace sp {

namespace {

// Reports an index outside the list and changes nothing; an entry whose reference yields no object
// is skipped without a message.
void set_entry(const Component& owner, const std::vector<ObjRef>& list, int entry, bool on) {
    if (entry < 0 || static_cast<size_t>(entry) >= list.size()) {
        // GunCount comes from the menu; a scene with fewer guns must not crash the mission.
        log::error("FpsC on \"", owner.object().name(), "\": ", field_name(owner, &list),
                   " has no entry ", entry);
        return;
    }
    if (GameObject* g = list[static_cast<size_t>(entry)].get()) g->set_active(on);
}

}  // namespace

void FpsC::start() { controller = get_component<CharacterController>(); }

void FpsC::fixed_update() {
    CharacterController* cc = controller.get();
    if (!cc) return;
    const Input* in = Input::of(runtime());
    // Without input the axes read 0 instead of ending the step, so gravity still applies.
    auto axis = [in](const char* name) { return in ? in->axis(name) : 0.f; };

    // In the air this block is skipped: the horizontal velocity from take-off carries on and
    // cannot be steered.
    if (cc->is_grounded()) {
        const float h = axis("Horizontal");
        const float v = axis("Vertical");
        // Not normalised: a full diagonal is faster, as the joystick always was.
        moveDirection = object().transform_direction(Vec3(h, 0.f, v)) * speed;
        const bool walking = axis("Horizontal") != 0.f || axis("Vertical") != 0.f;
        if (GameObject* p = player.get())
            if (auto* animator = p->get_component<Animator>()) animator->set_enabled(walking);
        if (GameObject* w = walksound.get()) w->set_active(walking);
        if (in && in->button("Jump")) {
            if (GameObject* j = JumpSound.get())
                if (auto* source = j->get_component<AudioSource>()) source->play();
            moveDirection.y = jumpSpeed;
        }
    }
    // Gravity also on the ground, so the controller stays pressed down and keeps grounded.
    const float dt = runtime().time().fixed_delta_time();
    // The step length applies twice, to velocity and then to distance: with gravity 20, jumpSpeed
    // 8 and a 0.02 s step, a jump starts at 8 - 0.4 = 7.6 and rises 0.152 units in its first move.
    moveDirection.y -= gravity * dt;
    cc->move(moveDirection * dt);
}

void FpsC::set_gun(int entry, bool on) { set_entry(*this, guns, entry, on); }

void FpsC::set_button(int entry, bool on) { set_entry(*this, Btns, entry, on); }

void FpsC::Btn(const std::string& s) {
    // Every step runs in turn: with GunCount 7 to 10 a later step undoes an earlier one.
    if (s == "on") {
        set_gun(match::selected_gun(), true);
        for (int i = kFirstPickupGun; i <= kLastPickupGun; ++i) set_gun(i, false);
        set_button(0, false);
        set_button(1, true);
        set_gun(kAlternativeItem, false);
    }
    if (s == "off") {
        set_gun(match::selected_gun(), false);
        for (int i = kFirstPickupGun; i <= kLastPickupGun; ++i) set_gun(i, false);
        set_gun(kAlternativeItem, true);
        set_button(0, true);
        set_button(1, false);
    }
}

void FpsC::on_trigger_enter(Collider& other) {
    GameObject& o = other.object();
    if (o.compare_tag("Pickup")) take_pickup(7, o);
    if (o.compare_tag("Pickup1")) take_pickup(8, o);
    if (o.compare_tag("Pickup2")) take_pickup(9, o);
}

void FpsC::take_pickup(int entry, GameObject& pickup) {
    set_gun(match::selected_gun(), false);
    // Only the entry taken stays on, so a second pickup weapon replaces the first.
    for (int i = kFirstPickupGun; i <= kLastPickupGun; ++i) set_gun(i, i == entry);
    set_gun(kAlternativeItem, false);
    // The whole pickup goes, whatever part of it the player touched.
    runtime().destroy(pickup.root());
}

void FpsC::describe(TypeBuilder<FpsC>& t) {
    t.field("speed", &FpsC::speed);
    t.field("jumpSpeed", &FpsC::jumpSpeed);
    t.field("gravity", &FpsC::gravity);
    t.field("moveDirection", &FpsC::moveDirection).code_only();
    t.field("controller", &FpsC::controller);
    t.field("player", &FpsC::player).required();
    t.field("walksound", &FpsC::walksound).required();
    t.field("JumpSound", &FpsC::JumpSound).required();
    // Eleven entries cover indices 0 to 10, so the pickup and alternative entries exist whenever
    // this minimum holds; the selected gun's number still needs the check in set_entry.
    t.field("guns", &FpsC::guns).required().min_size(kGunEntries);
    t.field("Btns", &FpsC::Btns).required().min_size(kButtonEntries);
    t.handler("Btn", &FpsC::Btn);
}

}  // namespace sp
