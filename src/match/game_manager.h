#pragma once
// GameManager runs one mission: it builds the mission chosen in the selection record, turns
// the combat events of the match record into replacement enemies, the draining power bar,
// the clear sequence and the shot indicators, fires the final shot and handles the in-match
// buttons.

#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "match/records.h"
#include "platform/ui/link_preview.h"
#include "platform/ui/ui.h"

namespace sp {

class GameManager final : public Component {
public:
    static constexpr float kPowerPerHit = 0.0065f;  // of the power bar, per step with a hit

    ObjRef head_img;
    ObjRef ClearLevel;
    ObjRef victory;
    ObjRef gmePlay_btn;
    ObjRef FailedLevel;
    ObjRef player;
    ObjRef pause;
    ObjRef GunCam;
    ObjRef TeamDeath;
    ObjRef joystickf;
    std::vector<int32_t> enemies;
    std::vector<ObjRef> levels;
    std::vector<ObjRef> guns;
    std::vector<ObjRef> lvlspos;
    std::vector<ObjRef> spawnPos;
    std::vector<TemplateRef> enemy_sp;
    std::vector<ObjRef> AutoFireBtns;
    std::vector<ObjRef> Body_img;
    Ref<Image> img;
    ObjRef BulletSpawnPoint;
    TemplateRef Bullet;
    ObjRef ActionCamera;
    // Store pages of the three cross-promotion buttons ("promo1" to "promo3").
    std::vector<std::string> promo_links{"https://strikepoint.example/more-games/1",
                                         "https://strikepoint.example/more-games/2",
                                         "https://strikepoint.example/more-games/3"};
    // The games they lead to, and the panel that shows one before it opens.
    std::vector<std::string> promo_names{"Strikepoint: Sniper Ops", "Strikepoint: Convoy",
                                         "Strikepoint: Zero"};
    Ref<LinkPreview> link_preview;

    // The final shot; bound to a button by the scene.
    void Fire2();
    // The in-match buttons.
    void Btn(const std::string& s);

    static void describe(TypeBuilder<GameManager>& t);

protected:
    void start() override;
    void fixed_update() override;

private:
    Routine CamActive();
    Routine Clearscren();
    // The mission index of the selected mode, within the mission arrays.
    int32_t mission_index();
    void next_mission(const GameMode& mode);

    int32_t kills_answered_ = 0;  // the kill count the replacements have been spawned for
    ObjRef final_shot_;           // the final shot's projectile while it flies
    bool final_shot_flying_ = false;
};

}  // namespace sp
