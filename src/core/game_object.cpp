#include "core/game_object.h"

#include <algorithm>
#include <cassert>

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

GameObject::GameObject(Runtime& rt, std::string name) : runtime_(&rt), name_(std::move(name)) {
    placement_version_ = rt.next_placement_version();
}

GameObject::~GameObject() = default;

void GameObject::set_tag(std::string tag) {
    if (tag == tag_) return;
    // The old tag is kept aside because the runtime is told only after tag_ holds the new one, and
    // needs both.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    runtime_->tag_changed(*this, old);
}

void GameObject::set_layer(int layer) {
    if (layer < 0 || layer > 31) {
        log::warn("object \"", name_, "\": layer ", layer, " is outside 0 to 31; kept ", layer_);
        return;
    }
    if (layer == layer_) return;
    layer_ = layer;
    runtime_->layer_changed(*this);
}

void GameObject::set_active(bool active) {
    if (active == active_self_) return;
    active_self_ = active;
    refresh_active();
}

void GameObject::refresh_active() {
    bool now = active_self_ && !template_ && !staged_ && !removal_done_ &&
               (parent_ == nullptr || parent_->active_in_hierarchy_);
    // Children depend on this object only through active_in_hierarchy_, so an unchanged value ends
    // the walk without visiting the subtree.
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    // Callbacks may add components or flip this object again; index and re-check each time.
    for (size_t i = 0; i < components_.size(); ++i) {
        // A callback that flips the object runs a nested refresh_active, which has already told
        // the components and children of the newer state. Going on here would send them stale
        // news.
        if (active_in_hierarchy_ != now) return;
        if (now)
            runtime_->component_activated(*components_[i]);
        else
            runtime_->component_deactivated(*components_[i]);
    }
    if (active_in_hierarchy_ != now) return;
    // Walks a copy, since callbacks may re-parent children and change children_ meanwhile; the
    // parent_ check skips those that have moved away.
    std::vector<GameObject*> kids = children_;
    for (GameObject* child : kids)
        if (child->parent_ == this) child->refresh_active();
}

void GameObject::touch_placement() {
    placement_version_ = runtime_->next_placement_version();
    runtime_->placement_changed();
    if (placement_watches_ && watch_listed_ != runtime_->watch_round()) {
        watch_listed_ = runtime_->watch_round();
        runtime_->list_watched_move(*this);
    }
}

void GameObject::watch_placement(int delta) {
    for (GameObject* g = this; g; g = g->parent_)
        g->placement_watches_ += static_cast<uint32_t>(delta);  // wraps back for a negative delta
}

void GameObject::set_local_position(Vec3 p) {
    local_position_ = p;
    touch_placement();
}
void GameObject::set_local_rotation(Quat q) {
    // Keeps the stored rotation at unit length, so that repeated small turns do not build up
    // rounding error.
    local_rotation_ = glm::normalize(q);
    touch_placement();
}
void GameObject::set_local_scale(Vec3 s) {
    local_scale_ = s;
    touch_placement();
}

Vec3 GameObject::position() const {
    if (!parent_) return local_position_;
    return parent_->transform_point(local_position_);
}

Quat GameObject::rotation() const {
    if (!parent_) return local_rotation_;
    return glm::normalize(parent_->rotation() * local_rotation_);
}

Vec3 GameObject::lossy_scale() const {
    if (!parent_) return local_scale_;
    // Multiplies axis by axis and ignores rotation, so it is only approximate under a rotated,
    // unevenly scaled parent.
    return parent_->lossy_scale() * local_scale_;
}

Vec3 GameObject::transform_point(Vec3 local) const {
    // Scale, then rotate, then move: with position x = 1, scale 2 and no rotation, local x = 3
    // gives 7 in the parent's space.
    Vec3 p = local_position_ + local_rotation_ * (local_scale_ * local);
    return parent_ ? parent_->transform_point(p) : p;
}

namespace {
Vec3 safe_divide(Vec3 v, Vec3 s) {
    // An axis scaled to zero has no inverse; it yields 0 rather than infinity or NaN, which would
    // spread through later placements.
    auto d = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    return Vec3(d(v.x, s.x), d(v.y, s.y), d(v.z, s.z));
}
}  // namespace

Vec3 GameObject::inverse_transform_point(Vec3 world) const {
    // Ancestors are undone first, from the root down, then this object's own steps in reverse: x =
    // 7 becomes (7 - 1) / 2 = 3.
    Vec3 in_parent = parent_ ? parent_->inverse_transform_point(world) : world;
    return safe_divide(glm::inverse(local_rotation_) * (in_parent - local_position_), local_scale_);
}

void GameObject::set_position(Vec3 p) {
    set_local_position(parent_ ? parent_->inverse_transform_point(p) : p);
}

void GameObject::set_rotation(Quat q) {
    set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void GameObject::set_position_and_rotation(Vec3 p, Quat q) {
    set_position(p);
    set_rotation(q);
}

Mat4 GameObject::local_to_world() const {
    Mat4 local = glm::translate(Mat4(1.f), local_position_) * glm::mat4_cast(local_rotation_) *
                 glm::scale(Mat4(1.f), local_scale_);
    return parent_ ? parent_->local_to_world() * local : local;
}

void GameObject::look_at(Vec3 target, Vec3 world_up) {
    Vec3 dir = target - position();
    if (glm::dot(dir, dir) < 1e-12f) return;  // already there: no heading to take
    set_rotation(look_rotation(dir, world_up));
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
    if (parent == parent_) return;
    // A cycle would make the walks up parent_, such as root(), run forever.
    if (parent && (parent == this || parent->is_descendant_of(*this))) {
        log::error("object \"", name_, "\" cannot become a child of its own descendant \"",
                   parent->name_, "\"");
        return;
    }
    // Taken before reparent, because these getters read the parent chain that is about to change.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossy_scale();
    runtime_->reparent(*this, parent);
    if (keep_world) {
        if (parent_) {
            local_position_ = parent_->inverse_transform_point(wp);
            local_rotation_ = glm::normalize(glm::inverse(parent_->rotation()) * wr);
            local_scale_ = safe_divide(ws, parent_->lossy_scale());
        } else {
            local_position_ = wp;
            local_rotation_ = wr;
            local_scale_ = ws;
        }
    }
    // Needed even when the world placement is kept: the local fields were written directly, and
    // the stamp now depends on other ancestors.
    touch_placement();
    refresh_active();
}

GameObject& GameObject::root() {
    GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return *g;
}

bool GameObject::is_descendant_of(const GameObject& other) const {
    for (const GameObject* g = parent_; g; g = g->parent_)
        if (g == &other) return true;
    return false;
}

uint64_t GameObject::placement_stamp() const {
    // The newest version on the chain wins: own 5, parent 9, grandparent 3 gives 9. This relies on
    // later versions being larger.
    uint64_t stamp = placement_version_;
    for (const GameObject* g = parent_; g; g = g->parent_)
        stamp = std::max(stamp, g->placement_version_);
    return stamp;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    assert(ref.kind_ && "components are made by make_component");
    ref.object_ = this;
    // The slot equals the index in components_, which component_at uses for lookup, so it is taken
    // before the push.
    ref.slot_ = static_cast<uint32_t>(components_.size());
    components_.push_back(std::move(c));
    runtime_->component_attached(ref);
    return ref;
}

}  // namespace sp
