// The JSON and Prometheus reports of units whose texts and readings no
// simulator sends: bytes that are no UTF-8, controls that would drive a
// terminal, quotes and backslashes, numbers that are no reading.
#include "cmd/brisko/output/output_format.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "cmd/brisko/run/unit_turn.hpp"
#include "tests/support/captured_fd.hpp"
#include "tests/support/output_checks.hpp"

namespace {

// One invalid byte, 0xff, then ESC, DEL, the two-byte control C2 9B, a quote, a backslash and a
// line feed. The é at the end is valid UTF-8 and must survive unchanged.
const std::string kHostileName = "Bad\xff\x1b[2J\x7f\xc2\x9b\"\\\nname é";

daikin::Daikin hostileUnit() {
  daikin::Daikin unit("10.0.0.7", {.Kind = daikin::UnitKind::kClassic});
  unit.BasicInfo.emplace();
  unit.BasicInfo->Name.value = kHostileName;
  unit.BasicInfo->Type.value = "aircon";
  unit.BasicInfo->Version.value = "1.2.54";
  unit.BasicInfo->Mac.value = "409F38D107AC";
  unit.ControlInfo.emplace();
  unit.ControlInfo->Power.value = 1;
  unit.ControlInfo->Mode.value = 7;
  unit.ControlInfo->Fan.value = "A";
  unit.ControlInfo->Temperature.value = std::numeric_limits<double>::quiet_NaN();
  unit.ControlInfo->Humidity.value = -1;
  unit.ControlInfo->Known = {.Power = true,
                             .Mode = true,
                             .Fan = true,
                             .Temperature = true,
                             .Humidity = true};  // no louvre
  unit.SensorInfo.emplace();
  unit.SensorInfo->HomeTemperature.value = -0.5;
  unit.SensorInfo->OutsideTemperature.value = std::numeric_limits<double>::infinity();
  unit.SensorInfo->Humidity.value = 40;
  unit.PowerInfo.emplace();
  unit.PowerInfo->DayCool.value = 12.3;
  unit.PowerInfo->DayHeat.value = -1;
  return unit;
}

// What a report writes on standard output for one unit read.
std::string reportOf(std::string_view format, const daikin::Daikin& unit) {
  support::CapturedFd out(1);
  auto report = OutputFormatNamed(format)->writer(Action::kStatus);
  EXPECT_TRUE(report->Read(unit));
  EXPECT_TRUE(report->EndRound());
  return out.Finish();
}

// No byte that drives a terminal: C0 but the final line feed, DEL, C1.
void expectNoControls(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    // UTF-8 writes the C1 controls as C2 followed by 80 to 9F. The length test keeps a C2 at the
    // very end from reading past the text. The é, C3 A9, doesn't match.
    bool c1 = b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7F || c1) << "byte " << i << " of " << text;
  }
}

TEST(JsonReport, UnitTextsAreUtf8WithTheirBytesBesideAndNoReadingIsNull) {
  std::string line = reportOf("json", hostileUnit());
  ASSERT_TRUE(line.ends_with("}\n")) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  expectNoControls(line);
  EXPECT_EQ(support::SchemaProblems(line), "");

  auto object = nlohmann::json::parse(line);
  EXPECT_EQ(object["name"], "Bad\xef\xbf\xbd\x1b[2J\x7f\xc2\x9b\"\\\nname é");
  EXPECT_EQ(object["name_hex"], "426164ff1b5b324a7fc29b225c0a6e616d6520c3a9");
  EXPECT_FALSE(object.contains("type_hex"));
  EXPECT_EQ(object["mode"], (nlohmann::json{{"code", 7}, {"name", "Auto (7)"}}));
  EXPECT_EQ(object["target_temperature"], nullptr);  // nan
  EXPECT_EQ(object["target_humidity"], nullptr);     // -1
  EXPECT_EQ(object["louvre"], nullptr);              // not reported
  EXPECT_EQ(object["inside_temperature"], -0.5);
  EXPECT_EQ(object["outside_temperature"], nullptr);  // inf
  EXPECT_EQ(object["energy_today"], (nlohmann::json{{"cooling", 12.3}, {"heating", nullptr}}));
}

// DEL and the C1 controls, U+0080 to U+009F, each edge of the range
// included, are written as \u escapes; U+00A0 past it, and what follows
// 0xC2 there, stand as they are.
TEST(JsonReport, EscapesDelAndTheC1ControlsAndNothingPastThem) {
  struct Case {
    std::string name;
    std::string written;  // as it stands between the quotes of the line
  };
  const Case cases[] = {
      {"a\x7f", "a\\u007f"},
      {"a\xc2\x80"
       "b",
       "a\\u0080b"},
      {"a\xc2\x9b", "a\\u009b"},
      {"a\xc2\x9f\xc2\x9f", "a\\u009f\\u009f"},
      {"a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      {"\xc2\xbf\xc3\x80\xc3\x9f", "\xc2\xbf\xc3\x80\xc3\x9f"},  // ¿Àß
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    daikin::Daikin unit = hostileUnit();
    unit.BasicInfo->Name.value = c.name;
    std::string line = reportOf("json", unit);
    EXPECT_NE(line.find("\"name\":\"" + c.written + "\""), std::string::npos) << line;
    EXPECT_EQ(nlohmann::json::parse(line)["name"], c.name);
  }
}

// U+2028 and U+2029 stand inside a string as escapes, so that a reader
// that ends lines at them (as the checker once did) reads one line; the
// checker takes them raw too, as JSON allows.
TEST(JsonReport, UnicodeLineEndsStayInsideTheLine) {
  daikin::Daikin unit = hostileUnit();
  // U+202F, a space of the same block, stays as it is.
  const std::string name =
      "Salon\xe2\x80\xa8"
      "Cuisine\xe2\x80\xa9"
      "\xe2\x80\xaf";
  unit.BasicInfo->Name.value = name;
  std::string line = reportOf("json", unit);
  EXPECT_EQ(line.find("\xe2\x80\xa8"), std::string::npos) << line;
  EXPECT_EQ(line.find("\xe2\x80\xa9"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("name":"Salon\u2028Cuisine\u2029)"
                      "\xe2\x80\xaf\""),
            std::string::npos)
      << line;
  EXPECT_EQ(nlohmann::json::parse(line)["name"], name);
  EXPECT_EQ(support::SchemaProblems(line), "");
  std::string raw = line;
  raw.replace(raw.find("\\u2028"), 6, "\xe2\x80\xa8");
  EXPECT_EQ(support::SchemaProblems(raw), "");
}

TEST(PrometheusReport, LabelsAreEscapedAndNoReadingIsLeftOut) {
  std::string exposition = reportOf("prometheus", hostileUnit());
  EXPECT_EQ(support::PromtoolProblems(exposition), "");
  const std::string labels =
      "address=\"10.0.0.7\",name=\"Bad\xef\xbf\xbd\x1b[2J\x7f\xc2\x9b\\\"\\\\\\nname é\","
      "name_hex=\"426164ff1b5b324a7fc29b225c0a6e616d6520c3a9\",mac=\"409F38D107AC\"";
  auto samples = support::Samples(exposition);
  EXPECT_EQ(samples.at("daikin_up{" + labels + "}"), 1);
  EXPECT_EQ(samples.at("daikin_mode{" + labels + ",mode=\"auto\"}"), 1);
  EXPECT_EQ(samples.at("daikin_inside_temperature_celsius{" + labels + "}"), -0.5);
  EXPECT_EQ(samples.at("daikin_energy_today_joules{" + labels + ",direction=\"cooling\"}"),
            12.3 * 3.6e6);
  for (const char* absent :
       {"daikin_target_temperature_celsius", "daikin_target_humidity_percent",
        "daikin_outside_temperature_celsius", "direction=\"heating\"", "NaN", "Inf"}) {
    EXPECT_EQ(exposition.find(absent), std::string::npos) << absent;
  }
}

// A unit that failed is up 0, with the labels it is known by; the units of
// a round come out sorted by address, each family once.
TEST(PrometheusReport, FailedUnitsAreDownAndTheRoundIsOneExposition) {
  support::CapturedFd out(1);
  support::CapturedFd err(2);
  auto report = OutputFormatNamed("prometheus")->writer(Action::kStatus);
  daikin::Daikin failed("10.0.0.9");
  report->Failed(failed, "10.0.0.9: device returned error ret=NG");
  EXPECT_TRUE(report->Read(hostileUnit()));
  EXPECT_TRUE(report->EndRound());
  std::string exposition = out.Finish();
  EXPECT_NE(err.Finish().find("10.0.0.9: device returned error ret=NG"), std::string::npos);
  EXPECT_EQ(support::PromtoolProblems(exposition), "");
  size_t up = exposition.find("# TYPE daikin_up gauge\n");
  ASSERT_NE(up, std::string::npos);
  std::string upLines = exposition.substr(up, exposition.find("# HELP", up) - up);
  EXPECT_LT(upLines.find("10.0.0.7"), upLines.find("10.0.0.9")) << upLines;
  EXPECT_NE(upLines.find("daikin_up{address=\"10.0.0.9\",name=\"\",mac=\"\"} 0\n"),
            std::string::npos)
      << upLines;
}

}  // namespace
