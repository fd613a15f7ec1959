#pragma once
// The settings panel's RESET TO DEFAULTS. Its handler Reset takes "ask", which shows the
// question, "confirm", which erases every listed settings key (and nothing else: progress,
// coins and guns are other keys) and flushes the store, and "cancel"; both hide the question.
// The rows show their defaults again by themselves, as the store has changed.

#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class SettingsReset final : public Component {
public:
    std::vector<std::string> keys;
    ObjRef question;  // the "reset every setting?" panel

    void Reset(const std::string& s);

    static void describe(TypeBuilder<SettingsReset>& t);
};

}  // namespace sp
