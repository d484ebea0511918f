#include "cmd/brisko/run/unit_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnitError, NamesTheUnitUnlessTheTextBeginsWithIt) {
  struct Case {
    std::string address;
    std::string message;
    std::string named;
  };
  const Case cases[] = {
      {"10.0.0.5", "device returned error ret=NG", "10.0.0.5: device returned error ret=NG"},
      {"10.0.0.5", R"(Get "http://10.0.0.5/common/basic_info": connection refused)",
       R"(Get "http://10.0.0.5/common/basic_info": connection refused)"},
      {"10.0.0.5", R"(Post "http://10.0.0.5/dsiot/multireq": 404 Not Found)",
       R"(Post "http://10.0.0.5/dsiot/multireq": 404 Not Found)"},
      {"[::1]:8080", R"(Get "https://[::1]:8080/common/basic_info": timed out after 10s)",
       R"(Get "https://[::1]:8080/common/basic_info": timed out after 10s)"},
      {"10.0.0.5", "10.0.0.5 answers neither the classic, the JSON nor the AirBase interface: x",
       "10.0.0.5 answers neither the classic, the JSON nor the AirBase interface: x"},
      // Another unit's request, or an address that only begins the same.
      {"10.0.0.5", R"(Get "http://10.0.0.50/common/basic_info": connection refused)",
       R"(10.0.0.5: Get "http://10.0.0.50/common/basic_info": connection refused)"},
      {"10.0.0.5", "10.0.0.50 answers neither", "10.0.0.5: 10.0.0.50 answers neither"},
      // The unit's own text further on names nothing.
      {"10.0.0.5", R"(unknown mode value: Get "http://10.0.0.7/")",
       R"(10.0.0.5: unknown mode value: Get "http://10.0.0.7/")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(UnitError(c.address, c.message), c.named);
  }
}

}  // namespace
