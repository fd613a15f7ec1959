#pragma once
// Where a soldier hides: cover spots beside placed boxes.

#include <optional>
#include <vector>

#include "ai/cover_table.h"
#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

// Finds cover points around the soldier: candidates beside the faces of placed solid boxes
// (laid out once per box in the level's CoverTable, shared by every soldier). A spot qualifies when the box hides a crouching head from the threat and a peek (standing
// up over low cover, or a side-step past an edge) sees it; the nearest walk wins, with a
// little weight on a good fighting distance.
class CoverFinder final : public Component {
public:
    float search_radius = 22.f;       // boxes this close to the soldier are considered
    float offset = 0.6f;              // spots stand this far out from a face
    float spacing = 1.5f;             // between spots along a face
    float cover_height = 1.0f;        // the head of a crouching soldier
    float peek_step = 0.9f;           // side-step to shoot past an edge
    float min_threat_distance = 6.f;  // no cover this close to the threat
    float refresh_interval = 0.3f;    // seconds a search result is reused

    // The best spot against `threat`, whose eye is at `threat_eye` and whose chest (the point
    // a peek must see) is at `threat_chest`. `avoid` leaves out spots near a place (the cover
    // being left); `max_walk` leaves out spots farther than that from the soldier. Searches
    // at most once per refresh_interval; nullopt when switched off or nothing hides.
    std::optional<CoverSpot> find(const GameObject& threat, Vec3 threat_eye, Vec3 threat_chest,
                                  std::optional<Vec3> avoid = std::nullopt, float max_walk = 1e9f);
    // Whether placed geometry hides a crouching head at `spot` from an eye at `threat_eye`.
    bool hides(Vec3 spot, Vec3 threat_eye) const;
    // The candidate spots around the soldier (built on first use, rebuilt when the soldier has
    // moved far or the navigation mesh changed); peeks not yet chosen.
    std::vector<CoverSpot> candidate_spots();
    int searches() const { return searches_; }

    static void describe(TypeBuilder<CoverFinder>& t);

private:
    void refresh_candidates();
    void rebuild(Vec3 around);
    std::vector<CoverCandidate> candidates_;
    // A search's candidates by walk, nearest first; kept so a search allocates nothing.
    struct Walk {
        float distance;
        size_t index;
    };
    std::vector<Walk> order_;
    std::vector<Collider*> nearby_;  // room for rebuild's sphere query, kept between them
    Vec3 built_at_{0.f};
    int built_for_mesh_ = -1;
    bool built_ = false;
    double last_search_ = -1e9;
    Vec3 last_threat_{0.f};
    std::optional<Vec3> last_avoid_;
    float last_max_walk_ = 0.f;
    std::optional<CoverSpot> last_result_;
    int searches_ = 0;
};

}  // namespace sp
