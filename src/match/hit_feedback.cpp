#include "match/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/runtime.h"
#include "core/statics.h"
#include "platform/camera.h"
#include "platform/ui/ui.h"

namespace sp {

namespace {

hit_feedback::Reports g_reports;

const bool kRegistered = (on_statics_reset([] { g_reports = hit_feedback::Reports{}; }), true);

constexpr float kFlashSeconds = 0.4f;
constexpr float kFlashAlpha = 0.6f;
constexpr float kArrowFadeSeconds = 0.5f;  // the arrow fades out over its last half second
constexpr float kArrowAlpha = 0.9f;
constexpr float kHitMarkerSeconds = 0.25f;
constexpr float kKillMarkerSeconds = 0.5f;
constexpr float kHeartbeatSeconds = 0.9f;  // the heartbeat clip's length: the edge pulses with it
constexpr float kLowEdgeAlpha = 0.95f;

const Vec4 kGreen{0.2f, 0.85f, 0.3f, 1.f}, kYellow{0.95f, 0.85f, 0.15f, 1.f},
    kRed{0.9f, 0.12f, 0.08f, 1.f};

void set_active(const ObjRef& r, bool on) {
    if (GameObject* g = r.get(); g && g->active_self() != on) g->set_active(on);
}

Image* image_of(const ObjRef& r) {
    GameObject* g = r.get();
    return g ? g->get_component<Image>() : nullptr;
}

void set_alpha(const ObjRef& r, float alpha) {
    if (Image* image = image_of(r)) image->colour.a = alpha;
}

}  // namespace

namespace hit_feedback {

const Reports& reports() { return g_reports; }

void player_hit_from(Vec3 from) {
    ++g_reports.player_hits;
    g_reports.last_shooter = from;
}

void enemy_hit(Shot shot) {
    if (shot == Shot::none) return;
    ++g_reports.enemy_hits;
    if (shot == Shot::kill) ++g_reports.kills;
}

float damage_direction(Vec3 shooter, Vec3 at, Vec3 forward) {
    const Vec2 ahead = Vec2(forward.x, forward.z);
    const Vec2 to = Vec2(shooter.x - at.x, shooter.z - at.z);
    if (glm::length(ahead) < 1e-6f || glm::length(to) < 1e-6f) return 0.f;
    // +x is right of +z: the angle from ahead to the shooter, clockwise seen from above.
    const Vec2 f = glm::normalize(ahead);
    const Vec2 right(f.y, -f.x);
    const float degrees = glm::degrees(std::atan2(glm::dot(to, right), glm::dot(to, f)));
    return degrees <= -180.f ? 180.f : degrees;
}

Vec4 health_colour(float fill) {
    const float f = std::clamp(fill, 0.f, 1.f);
    if (f >= 0.5f) return glm::mix(kYellow, kGreen, (f - 0.5f) / 0.5f);
    // Fully red from the low mark down, so low health reads at a glance.
    return glm::mix(kRed, kYellow, std::clamp((f - kLowHealth) / (0.5f - kLowHealth), 0.f, 1.f));
}

}  // namespace hit_feedback

void HitFeedback::start() {
    // Hits reported before this mission began are not this mission's.
    player_hits_seen_ = g_reports.player_hits;
    enemy_hits_seen_ = g_reports.enemy_hits;
    kills_seen_ = g_reports.kills;
    audio_ = object().get_component<AudioSource>();
    if (!audio_) audio_ = &object().add_component<AudioSource>();
    audio_->clip = heartbeat;
    audio_->loop = true;
    for (const ObjRef* r :
         {&damage_flash, &damage_arrow, &low_health_edge, &hit_marker, &kill_marker})
        set_active(*r, false);
    if (!image_of(power_bar))
        log::warn("HitFeedback on \"", object().name(), "\": the power bar has no Image");
}

void HitFeedback::update() {
    // Unscaled: the signs of a hit keep their length in the slow motion of the final shot.
    const float dt = runtime().time().unscaled_delta_time();
    answer_player_hits();
    answer_enemy_hits();
    show_damage(dt);
    show_health();
    show_markers(dt);
}

void HitFeedback::answer_player_hits() {
    if (g_reports.player_hits == player_hits_seen_) return;
    player_hits_seen_ = g_reports.player_hits;
    shooter_ = g_reports.last_shooter;
    flash_left_ = kFlashSeconds;
    arrow_left_ = hit_feedback::kArrowSeconds;
}

void HitFeedback::answer_enemy_hits() {
    if (g_reports.enemy_hits == enemy_hits_seen_) return;
    enemy_hits_seen_ = g_reports.enemy_hits;
    // One shot can hit several zones (a shotgun's rays): a kill among them is what it did.
    const bool killed = g_reports.kills != kills_seen_;
    kills_seen_ = g_reports.kills;
    set_active(hit_marker, !killed);
    set_active(kill_marker, killed);
    marker_left_ = killed ? kKillMarkerSeconds : kHitMarkerSeconds;
    const ClipRef& sound = killed ? kill_sound : hit_sound;
    if (!sound.empty()) audio_->play_one_shot(sound);
}

void HitFeedback::show_damage(float dt) {
    flash_left_ = std::max(flash_left_ - dt, 0.f);
    set_active(damage_flash, flash_left_ > 0.f);
    set_alpha(damage_flash, kFlashAlpha * flash_left_ / kFlashSeconds);

    arrow_left_ = std::max(arrow_left_ - dt, 0.f);
    set_active(damage_arrow, arrow_left_ > 0.f);
    GameObject* arrow = damage_arrow.get();
    const Camera* camera = Camera::main();
    if (arrow_left_ <= 0.f || !arrow || !camera) return;
    // Turned again every frame, so the arrow keeps pointing at the shooter as the player turns.
    const GameObject& eye = camera->object();
    const float degrees = hit_feedback::damage_direction(shooter_, eye.position(), eye.forward());
    if (Image* image = arrow->get_component<Image>()) {
        image->rotation = degrees;
        image->colour.a = kArrowAlpha * std::min(arrow_left_ / kArrowFadeSeconds, 1.f);
    }
    if (UiRect* rect = arrow->get_component<UiRect>()) {
        const float a = glm::radians(degrees);
        // Screen y runs down: ahead is up the screen.
        const Vec2 centre(std::sin(a) * arrow_radius, -std::cos(a) * arrow_radius);
        const Vec2 half = (rect->offset_max - rect->offset_min) * 0.5f;
        rect->anchor_min = rect->anchor_max = Vec2(0.5f, 0.5f);
        rect->offset_min = centre - half;
        rect->offset_max = centre + half;
    }
}

void HitFeedback::show_health() {
    Image* bar = image_of(power_bar);
    if (!bar) return;
    const float fill = bar->fill_amount();
    const float alpha = bar->colour.a;
    bar->colour = hit_feedback::health_colour(fill);
    bar->colour.a = alpha;
    const bool low = fill > 0.f && fill < hit_feedback::kLowHealth;
    set_active(low_health_edge, low);
    if (low) {
        beat_phase_ =
            std::fmod(beat_phase_ + runtime().time().unscaled_delta_time(), kHeartbeatSeconds);
        // Darkest on the beat, easing off until the next.
        set_alpha(low_health_edge, kLowEdgeAlpha * (0.7f + 0.3f * std::exp(-beat_phase_ / 0.25f)));
        if (!heartbeat.empty() && !audio_->is_playing()) audio_->play();
    } else {
        beat_phase_ = 0.f;
        if (audio_->is_playing()) audio_->stop();
    }
}

void HitFeedback::show_markers(float dt) {
    if (marker_left_ <= 0.f) return;
    marker_left_ = std::max(marker_left_ - dt, 0.f);
    if (marker_left_ > 0.f) return;
    set_active(hit_marker, false);
    set_active(kill_marker, false);
}

void HitFeedback::describe(TypeBuilder<HitFeedback>& t) {
    t.field("power_bar", &HitFeedback::power_bar).required();
    t.field("damage_flash", &HitFeedback::damage_flash).required();
    t.field("damage_arrow", &HitFeedback::damage_arrow).required();
    t.field("low_health_edge", &HitFeedback::low_health_edge).required();
    t.field("hit_marker", &HitFeedback::hit_marker).required();
    t.field("kill_marker", &HitFeedback::kill_marker).required();
    t.field("hit_sound", &HitFeedback::hit_sound);
    t.field("kill_sound", &HitFeedback::kill_sound);
    t.field("heartbeat", &HitFeedback::heartbeat);
    t.field("arrow_radius", &HitFeedback::arrow_radius);
}

}  // namespace sp
