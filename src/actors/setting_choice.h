#pragma once
// A row of the settings panel for one stored setting with a few named values, shown as
// "CAPTION: NAME" ("GRAPHICS: MEDIUM"). Its handler Cycle takes "next": each tap moves to the
// next value, after the last back to the first, and is flushed to the store at once. Absent
// is the default; a stored value that is none of them is shown as the default. The row shows
// the store again whenever the store changes (a reset to defaults).

#include <cstdint>
#include <string>
#include <vector>

#include "core/store_watch.h"
#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class SettingChoice final : public Component {
public:
    std::string key;
    std::vector<int32_t> values;
    std::vector<std::string> names;  // one for each value
    int32_t defaultValue = 0;
    // The default in the browser build where it differs (a phone's lighter graphics preset).
    static constexpr int32_t kSameInBrowser = INT32_MIN;
    int32_t browserDefaultValue = kSameInBrowser;
    std::string caption;
    Ref<Text> label;

    // Which of the values the store gives (the default's when it holds none of them).
    size_t current() const;
    void Cycle(const std::string& s);

    static void describe(TypeBuilder<SettingChoice>& t);

protected:
    void start() override;
    void update() override;

private:
    int32_t default_here() const;
    bool usable() const;
    void show();

    StoreWatch shown_;  // the store as last shown
};

}  // namespace sp
