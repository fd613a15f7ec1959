#pragma once
// Who the soldiers are and where: the runtime's soldiers by side, and the spots they hold and
// the places they stand in a grid, so one soldier's questions about the others look at the
// few near it instead of at every soldier of the level.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "ai/side.h"
#include "core/math.h"
#include "core/service.h"

namespace sp {

class GameObject;
class Runtime;
class SoldierBehaviour;

namespace ai {

// The runtime's soldiers (every SoldierBehaviour on an active object, switched off or not),
// looked at afresh each fixed step and whenever a placement, a soldier's cover or the set of
// running soldiers changes. A soldier switched off whose object is switched back on within
// one step is seen from the next.
class SoldierRoster final : public Service {
public:
    // The runtime's roster, made on first use.
    static SoldierRoster& of(Runtime& rt);

    // Whether a soldier other than `self` holds a cover spot within `radius` of `spot`, or
    // stands within 0.6 `radius` of it (flat distances).
    bool spot_taken(Vec3 spot, const SoldierBehaviour* self, float radius);
    // The soldiers not on `side`, in the order Runtime::active lists them.
    const std::vector<SoldierBehaviour*>& opponents_of(Side side);

    // A soldier started or stopped running, or took or left a cover spot. A runtime without a
    // roster yet has nothing to forget; none is made here, as this is told from callbacks
    // that may run while the runtime walks its services.
    static void soldiers_changed(Runtime& rt);

    void scene_unloading(Runtime&) override;

private:
    struct Mark {
        float x, z;
        const SoldierBehaviour* soldier;
        uint32_t bucket;
    };
    // Marks by bucket of a hashed square grid: bucket b holds [starts[b], starts[b + 1]).
    static constexpr size_t kBuckets = 1024;
    // A few marks are looked at one by one: sorting them would cost more than it saves.
    static constexpr size_t kFewMarks = 16;
    struct Grid {
        std::vector<Mark> marks, sorted;
        std::array<uint32_t, kBuckets + 1> starts{};
        bool bucketed = false;
        void sort();
        template <class Taken>
        bool any_near(Vec3 spot, float radius, Taken&& taken) const;
    };
    struct Seen {
        uint64_t frame = ~uint64_t{0};
        double time = -1.0;
        uint64_t changes = ~uint64_t{0};
        uint64_t placements = ~uint64_t{0};
    };
    bool stale(const Seen& seen, bool placements) const;
    void note(Seen& seen) const;
    void list_sides();
    void mark_spots();
    void mark_bodies();
    static uint32_t bucket(int64_t x, int64_t z);
    static uint32_t bucket_of(Vec3 p);

    Runtime* rt_ = nullptr;
    uint64_t changes_ = 0;
    Seen sides_seen_, spots_seen_, bodies_seen_;
    std::vector<SoldierBehaviour*> enemies_, allies_;
    // Every soldier with its object, so the places they stand are read from the objects alone.
    std::vector<std::pair<const SoldierBehaviour*, const GameObject*>> everyone_;
    Grid spots_, bodies_;
};

}  // namespace ai
}  // namespace sp
