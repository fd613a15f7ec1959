/*
 * Finds the cover by its type among the runtime's services.
 */
#include "platform/ui/cover.h"

namespace sp {

ScreenCover* ScreenCover::of(const Runtime& rt) { return rt.service<ScreenCover>(); }

}  // namespace sp
