#pragma once
// The player's field of view, kept in the store in whole degrees (absent: the camera's own from
// the scene). FieldOfViewSetting sits on the player's camera and applies it at once, whenever
// the store changes, also mid-mission; a zoom narrows from it and keeps its narrowing through
// a change.

#include <cstdint>
#include <optional>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class FieldOfViewSetting final : public Component {
public:
    static constexpr const char* kKey = "field_of_view_degrees";
    static constexpr int32_t kLowest = 50, kHighest = 90;

    // The camera's field of view without a zoom: the player's, else the scene's.
    float unzoomed() const { return unzoomed_; }
    // That of `camera`'s setting, or `fallback` when it has none.
    static float unzoomed_of(const GameObject& camera, float fallback);

protected:
    void start() override;
    void update() override;

private:
    void apply();

    float scene_degrees_ = 0.f;
    float unzoomed_ = 0.f;
    std::optional<uint32_t> read_;  // the store generation applied
};

}  // namespace sp
