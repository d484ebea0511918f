#include "api/values/power.hpp"

namespace daikin {

const CodeNames<std::int64_t> powerMap = {
    {0, "Off"},
    {1, "On"},
};

}  // namespace daikin
