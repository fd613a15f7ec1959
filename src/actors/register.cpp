#include "actors/register.h"

#include "actors/bot.h"
#include "actors/fps_controller.h"
#include "actors/look_control.h"
#include "actors/look_settings_panel.h"
#include "actors/scene_utilities.h"
#include "actors/setting_choice.h"
#include "actors/setting_slider.h"
#include "actors/setting_switch.h"
#include "actors/settings_reset.h"
#include "actors/smooth_follow.h"
#include "actors/spawners.h"
#include "actors/squad_member_setter.h"

namespace sp {

void register_actor_components() {
    auto& r = TypeRegistry::global();
    r.add<FpsC>("FpsC");
    r.add<LookControl>("LookControl");
    r.add<LookSettingsPanel>("LookSettingsPanel");
    r.add<SettingSwitch>("SettingSwitch");
    r.add<SettingSlider>("SettingSlider");
    r.add<SettingChoice>("SettingChoice");
    r.add<SettingsReset>("SettingsReset");
    r.add<SmoothFollow>("SmoothFollow");
    r.add<CutPos>("CutPos");
    r.add<Parentnull>("Parentnull");
    r.add<RotationGuns>("RotationGuns");
    r.add<AutoFalse>("AutoFalse");
    r.add<RemoveAfter>("RemoveAfter");
    r.add<Spawner>("Spawner");
    r.add<PlayerSpawner>("PlayerSpawner");
    r.add<Bot>("Bot");
    r.add<SquadMemberSetter>("SquadMemberSetter");
}

}  // namespace sp
