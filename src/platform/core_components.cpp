#include "platform/core_components.h"

#include "platform/camera.h"
#include "platform/sky.h"
#include "platform/view_setting.h"

namespace sp {

void register_core_components() {
    auto& r = TypeRegistry::global();
    r.add<Camera>("Camera");
    r.add<FieldOfViewSetting>("FieldOfViewSetting");
    r.add<Sky>("Sky");
}

}  // namespace sp
