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

void LinkPreview::describe(TypeBuilder<LinkPreview>& t) {
    t.field("title", &LinkPreview::title).required();
    t.field("line", &LinkPreview::line).required();
    t.field("address", &LinkPreview::address).required();
    t.handler("Choose", &LinkPreview::Choose);
}

}  // namespace sp
