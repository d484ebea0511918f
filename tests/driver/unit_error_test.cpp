#include "cmd/brisko/run/unit_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using brisko::Error;

// Whether the error names its unit is the error's to say: its text is
// never read for it.
TEST(UnitError, NamesTheUnitUnlessTheErrorDoes) {
  struct Case {
    Error err;
    std::string line;
  };
  const Case cases[] = {
      {Error::New("device returned error ret=NG"), "10.0.0.5: device returned error ret=NG"},
      {Error::Naming(R"(Get "http://10.0.0.5/common/basic_info": connection refused)"),
       R"(Get "http://10.0.0.5/common/basic_info": connection refused)"},
      {Error::Naming("10.0.0.5 answers neither the classic, the JSON nor the AirBase interface"),
       "10.0.0.5 answers neither the classic, the JSON nor the AirBase interface"},
      // A text that only looks like the unit's request, as a unit's own
      // text may.
      {Error::New(R"(Get "http://10.0.0.5/": connection refused)"),
       R"(10.0.0.5: Get "http://10.0.0.5/": connection refused)"},
      {Error::New("10.0.0.5 answers"), "10.0.0.5: 10.0.0.5 answers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err.Message());
    EXPECT_EQ(UnitError("10.0.0.5", c.err), c.line);
  }
  EXPECT_EQ(UnitError("[::1]:8080", "the unit is named \"a\", not \"b\""),
            "[::1]:8080: the unit is named \"a\", not \"b\"");
}

}  // namespace
