#pragma once
// The browser build's command line is its page address: "?autopilot&mode=1&missions=1-3"
// reads as --autopilot --mode 1 --missions 1-3, for a demo or a scripted run of the page.

#include <string>
#include <string_view>
#include <vector>

namespace sp::app {

// The arguments in a query string (with or without its leading '?'); percent escapes and '+'
// are decoded. The option parser judges them as it judges a command line.
std::vector<std::string> arguments_from_query(std::string_view query);

}  // namespace sp::app
