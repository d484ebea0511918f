#include "api/values/fan.hpp"

namespace daikin {

// The codes 3 to 7 are the five fan steps.
const CodeNames<std::string> fanMap = {
    {"A", "Auto"}, {"B", "Silent"}, {"3", "1"}, {"4", "2"}, {"5", "3"}, {"6", "4"}, {"7", "5"},
};

}  // namespace daikin
