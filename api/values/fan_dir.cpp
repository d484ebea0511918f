#include "api/values/fan_dir.hpp"

namespace daikin {

const CodeNames<std::int64_t> fanDirMap = {
    {0, "Stopped"},
    {1, "Vertical"},
    {2, "Horizontal"},
    {3, "Both"},
};

}  // namespace daikin
