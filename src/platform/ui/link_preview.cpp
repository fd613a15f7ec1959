#include "platform/ui/link_preview.h"

#include "core/log.h"
#include "platform/links.h"

namespace sp {

namespace {
void set_text(const Ref<Text>& label, const std::string& value) {
    if (Text* t = label.get()) t->text = value;
}
}  // namespace

void LinkPreview::show(const std::string& heading, const std::string& what,
                       const std::string& url) {
    url_ = url;
    set_text(title, heading);
    set_text(line, what);
    set_text(address, url);
    object().set_active(true);
}

void LinkPreview::show_promotion(const std::string& game, const std::string& url) {
    show("MORE GAMES", "Another game from the studio: " + game, url);
}

void LinkPreview::Choose(const std::string& s) {
    if (s == "open") {
        if (url_.empty())
            log::warn("LinkPreview on \"", object().name(), "\": OPEN with no link shown");
        else
            open_link(url_);
    } else if (s != "back") {
        log::warn("LinkPreview on \"", object().name(), "\": no choice \"", s, "\"");
        return;
    }
    object().set_active(false);
}

void preview_promotion(LinkPreview* preview, size_t index, const std::vector<std::string>& links,
                       const std::vector<std::string>& names, std::string_view owner) {
    if (index >= links.size()) {
        log::warn(owner, ": no link for promo", index + 1);
        return;
    }
    const std::string& url = links[index];
    if (!preview) {
        log::warn(owner, ": no link_preview; ", url, " is not opened");
        return;
    }
    preview->show_promotion(index < names.size() ? names[index] : url, url);
}

void LinkPreview::describe(TypeBuilder<LinkPreview>& t) {
    t.field("title", &LinkPreview::title).required();
    t.field("line", &LinkPreview::line).required();
    t.field("address", &LinkPreview::address).required();
    t.handler("Choose", &LinkPreview::Choose);
}

}  // namespace sp
