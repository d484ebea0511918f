#include "api/values/mode.hpp"

namespace daikin {

// Units report three autos; a switch asks for the first.
const CodeNames<std::int64_t> modeMap = {
    {0, "Auto"}, {1, "Auto", true}, {2, "Dehumidify"}, {3, "Cool"},
    {4, "Heat"}, {6, "Fan"},        {7, "Auto", true},
};

}  // namespace daikin
