#include "api/values/mode.hpp"

namespace daikin {

const CodeNames<std::int64_t> modeMap = {
    {0, "Auto"}, {1, "Auto (1)"}, {2, "Dehumidify"}, {3, "Cool"},
    {4, "Heat"}, {6, "Fan"},      {7, "Auto (7)"},
};

}  // namespace daikin
