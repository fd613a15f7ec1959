#include "frontend/result_panels.h"

#include <string>

#include "core/log.h"
#include "core/runtime.h"
#include "match/progress.h"
#include "match/records.h"
#include "platform/links.h"

namespace sp {

namespace {

// The ads the cleared panel picks one of: the scene has at least these many.
constexpr int kAds = 3;

void set_text(const Ref<Text>& label, int32_t value) {
    if (Text* t = label.get()) t->text = std::to_string(value);
}

}  // namespace

void active::on_enable() {
    set_text(kills, match::kills());
    set_text(Bodyshot, match::body_kills());
    set_text(headshot, match::head_kills());
    set_text(Total, progress::coins(runtime().store()));
    // Started before the ad is picked, so the early return for a missing ad does not stop the
    // reveal.
    start_routine(Looping());
    const int i = runtime().random().range(0, kAds);
    if (i >= static_cast<int>(Ads.size())) {
        log::warn("active on \"", object().name(), "\": Ads has no entry ", i, " (", Ads.size(),
                  " entries)");
        return;
    }
    if (GameObject* g = Ads[static_cast<size_t>(i)].get()) g->set_active(true);
}

Routine active::Looping() {
    for (size_t i = 0; i < Myobjects.size(); ++i) {
        // The wait comes before each object, the first included: with my_val 0.5, three objects
        // appear after 0.5, 1.0 and 1.5 seconds.
        co_await wait(my_val);
        if (GameObject* g = Myobjects[i].get()) g->set_active(true);
    }
}

void active::ShopPanl(const std::string& s) {
    for (size_t p = 0; p < 3; ++p)
        if (s == "promo" + std::to_string(p + 1))
            preview_promotion(link_preview.get(), p, promo_links, promo_names,
                              "active on \"" + object().name() + "\"");
}

void active::describe(TypeBuilder<active>& t) {
    t.field("Myobjects", &active::Myobjects).required();
    t.field("my_val", &active::my_val);
    t.field("kills", &active::kills).required();
    t.field("Bodyshot", &active::Bodyshot).required();
    t.field("headshot", &active::headshot).required();
    t.field("Total", &active::Total).required();
    t.field("Ads", &active::Ads).required().min_size(kAds);
    t.field("promo_links", &active::promo_links);
    t.field("promo_names", &active::promo_names);
    t.field("link_preview", &active::link_preview);
    t.handler("ShopPanl", &active::ShopPanl);
}

void RewardConuter::on_enable() {
    // Waits run in scaled time, so a scale left slow or at 0 by the mission would delay or stop
    // the reveal.
    runtime().time().set_time_scale(1.f);
    start_routine(Looping());
    const int32_t mode = match::selected_mode();
    if (mode < 0 || mode >= kModeCount) return;
    // The counter starts at 0 and the label at 1: counter 4 reads "5/ 15". With no valid mode
    // selected, the label keeps its scene text.
    if (Text* t = lvlno.get())
        t->text = std::to_string(*game_mode(mode).mission_counter + 1) + "/ 15";
}

Routine RewardConuter::Looping() {
    for (size_t i = 0; i < Myobjects.size(); ++i) {
        co_await wait(my_val);
        if (GameObject* g = Myobjects[i].get()) g->set_active(true);
    }
}

void RewardConuter::describe(TypeBuilder<RewardConuter>& t) {
    t.field("Myobjects", &RewardConuter::Myobjects).required();
    t.field("my_val", &RewardConuter::my_val);
    t.field("lvlno", &RewardConuter::lvlno).required();
}

}  // namespace sp
