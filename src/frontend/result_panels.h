#pragma once
// The result panels of the mission scenes. `active` writes the kill, body-shot, head-shot and
// coin figures, reveals its decorations one by one and shows one of three cross-promotion
// panels; RewardConuter reveals its decorations and writes the mission number out of 15. Both
// act each time their panel is shown.

#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/link_preview.h"
#include "platform/ui/ui.h"

namespace sp {

class active final : public Component {
public:
    std::vector<ObjRef> Myobjects;
    float my_val = 0.f;
    Ref<Text> kills;
    Ref<Text> Bodyshot;
    Ref<Text> headshot;
    Ref<Text> Total;
    std::vector<ObjRef> Ads;
    // Store pages of the cross-promotion buttons on the panels in Ads ("promo1" to "promo3").
    std::vector<std::string> promo_links{"https://strikepoint.example/more-games/1",
                                         "https://strikepoint.example/more-games/2",
                                         "https://strikepoint.example/more-games/3"};
    std::vector<std::string> promo_names;  // the games they lead to, as the preview names them
    Ref<LinkPreview> link_preview;         // shown before a promotion leaves the game

    void ShopPanl(const std::string& s);

    static void describe(TypeBuilder<active>& t);

protected:
    void on_enable() override;

private:
    Routine Looping();
};

class RewardConuter final : public Component {
public:
    std::vector<ObjRef> Myobjects;
    float my_val = 0.f;
    Ref<Text> lvlno;

    static void describe(TypeBuilder<RewardConuter>& t);

protected:
    void on_enable() override;

private:
    Routine Looping();
};

}  // namespace sp
