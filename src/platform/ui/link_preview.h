#pragma once
// The panel a link shows before the game hands it to the browser: what it leads to and the
// address written out, with OPEN (the link opener; never a shell) and BACK. The menu's about
// and promotion buttons and the pause panel's MORE GAMES share it; the component sits on the
// panel, which it shows and hides.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class LinkPreview final : public Component {
public:
    Ref<Text> title;
    Ref<Text> line;     // what the link is
    Ref<Text> address;  // the address, written out

    // Fills the panel in and shows it; OPEN then opens `url`.
    void show(const std::string& heading, const std::string& what, const std::string& url);
    // A cross-promotion: another of the studio's games.
    void show_promotion(const std::string& game, const std::string& url);
    // The panel's buttons: "open" opens the shown address, "back" closes without opening.
    void Choose(const std::string& s);
    const std::string& shown_url() const { return url_; }

    static void describe(TypeBuilder<LinkPreview>& t);

private:
    std::string url_;
};

// A cross-promotion button's press: shows promotion `index` of `links` on `preview`, named by
// `names` (by its address where no name is given). Without a preview or a link it says so in
// the log, naming `owner`, and opens nothing.
void preview_promotion(LinkPreview* preview, size_t index, const std::vector<std::string>& links,
                       const std::vector<std::string>& names, std::string_view owner);

}  // namespace sp
