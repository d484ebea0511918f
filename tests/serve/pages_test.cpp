// What the service's answers are made of, in-process: the chart's history,
// the page's escaping, the probe's query.
#include <gtest/gtest.h>

#include <string>

#include "cmd/brisko/serve/history.hpp"
#include "cmd/brisko/serve/status_page.hpp"
#include "cmd/brisko/serve/web_text.hpp"
#include "tests/support/count.hpp"

namespace serve {
namespace {

using std::chrono::minutes;

TEST(History, KeepsADayInAFixedNumberOfSamples) {
  History history;
  // A whole number of hours, so the five-minute slots line up with start: the last reading, at
  // minute 2879, falls in the slot that began at minute 2875.
  const SystemClock::time_point start{std::chrono::hours(480000)};
  // Reads every minute for two days: one sample a slot, the last day's.
  for (int k = 0; k < 2 * 24 * 60; ++k) {
    // The inside value changes every minute, so readings that share a slot can be told apart.
    history.Add({start + minutes(k), 20.0 + k % 7, 5.0});
  }
  const SystemClock::time_point now = start + minutes(2 * 24 * 60 - 1);
  auto samples = history.Since(now);
  EXPECT_EQ(samples.size(), History::kSamples);
  EXPECT_EQ(samples.back().at, now - minutes(4));  // the slot began there
  // A slot keeps its latest reading: 2879 % 7 is 2, so 22.0, where the slot's first reading, at
  // minute 2875, was 25.0.
  EXPECT_EQ(samples.back().inside, 20.0 + (2 * 24 * 60 - 1) % 7);
  // Neighbours exactly one slot apart rule out both gaps and doubled slots.
  for (size_t k = 1; k < samples.size(); ++k) {
    EXPECT_EQ(samples[k].at - samples[k - 1].at, History::kSlot);
  }
  // A day later with no read, the chart is empty.
  EXPECT_TRUE(history.Since(now + std::chrono::hours(25)).empty());
}

TEST(StatusPage, ChartsTheReadingsItHasAndEscapesUnitText) {
  History history;
  const SystemClock::time_point now{std::chrono::hours(480000)};
  std::string empty = TemperatureChart(history, now);
  EXPECT_EQ(support::Count(empty, "<polyline"), 0u);
  EXPECT_NE(empty.find("no readings"), std::string::npos);
  // With no outside value here, the outside line has only the later reading to draw from, and is
  // still expected.
  history.Add({now - minutes(60), 21.0, std::nullopt});
  history.Add({now - minutes(30), 22.0, 8.0});
  std::string chart = TemperatureChart(history, now);
  EXPECT_EQ(support::Count(chart, "<polyline class=\"inside\""), 1u);
  EXPECT_EQ(support::Count(chart, "<polyline class=\"outside\""), 1u);

  EXPECT_EQ(HtmlText("<b>Tom & \"Jerry's\"</b>"),
            "&lt;b&gt;Tom &amp; &quot;Jerry&#39;s&quot;&lt;/b&gt;");
  // A lone 0xFC byte is not valid UTF-8 and becomes U+FFFD, the bytes EF BF BD. The literals are
  // split because a hex escape would otherwise take in the "c" that follows.
  EXPECT_EQ(HtmlText("K\xfc"
                     "che"),
            "K\xef\xbf\xbd"
            "che");
}

TEST(ProbeQuery, TakesTheTargetAsPrometheusSendsIt) {
  struct Case {
    std::string query;
    std::optional<std::string> target;
  };
  // An empty value differs from nullopt, which stands for a missing key, a key without "=", or a
  // broken escape: "%4" is cut short and "%g0" is not hex. "targets" must not match by prefix.
  const Case cases[] = {
      {"target=192.168.1.20", "192.168.1.20"},
      {"module=x&target=192.168.1.20%3A8080", "192.168.1.20:8080"},
      {"target=%5Bfe80%3A%3A1%5D%3A80", "[fe80::1]:80"},
      {"target=", ""},
      {"targets=1.2.3.4", std::nullopt},
      {"target", std::nullopt},
      {"target=%4", std::nullopt},
      {"target=%g0", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(QueryValue(c.query, "target"), c.target);
  }
}

}  // namespace
}  // namespace serve
