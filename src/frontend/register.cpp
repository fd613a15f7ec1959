#include "frontend/register.h"

#include "core/fields.h"
#include "frontend/loading_bar.h"
#include "frontend/locked_mission.h"
#include "frontend/main_menu.h"
#include "frontend/mission_marks.h"
#include "frontend/mission_tally.h"
#include "frontend/result_panels.h"
#include "frontend/showcase.h"
#include "frontend/stinger.h"

namespace sp {

void register_frontend_components() {
    auto& r = TypeRegistry::global();
    r.add<MainMenuController>("MainMenuController");
    r.add<active>("active");
    r.add<RewardConuter>("RewardConuter");
    r.add<SplashLoader>("SplashLoader");
    r.add<LoadingBar>("LoadingBar");
    r.add<LockedMission>("LockedMission");
    r.add<MissionMarks>("MissionMarks");
    r.add<MissionTally>("MissionTally");
    r.add<autorotate>("autorotate");
    r.add<TouchRotation>("TouchRotation");
    r.add<Stinger>("Stinger");
}

}  // namespace sp
