#pragma once
// The lock over a mission tile that is not open yet. Tapped, it shakes a little and the map's
// message line says which mission opens it, for a few seconds.

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "platform/ui/ui.h"

namespace sp {

class LockedMission final : public Component {
public:
    static constexpr float kShakeSeconds = 0.35f;
    static constexpr float kShakePixels = 10.f;  // at the reference height
    static constexpr float kMessageSeconds = 2.5f;

    int32_t opened_by = 1;  // the mission, counted from 1, whose clear opens this one
    Ref<Text> message;      // the map's message line, shared by its locks

    // "CLEAR MISSION 3 FIRST"
    std::string why() const;
    // How far the tile sits off its place now, in reference pixels along x.
    float shake_offset() const;

    void Tapped();
    static void describe(TypeBuilder<LockedMission>& t);

protected:
    void update() override;
    void on_disable() override;

private:
    float since_tap() const;
    void place(float dx);
    void clear_message();

    double tapped_at_ = -1.0;  // unscaled time of the last tap; negative: none showing
    Vec2 rest_min_{0.f}, rest_max_{0.f};
};

}  // namespace sp
