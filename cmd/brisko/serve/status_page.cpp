#include "cmd/brisko/serve/status_page.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "api/unit_kind.hpp"
#include "cmd/brisko/output/reading.hpp"
#include "cmd/brisko/serve/web_text.hpp"

namespace serve {
namespace {

constexpr int kChartWidth = 240;
constexpr int kChartHeight = 60;

constexpr std::string_view kStyle = R"(body{font-family:sans-serif;margin:1.5em;color:#222}
table{border-collapse:collapse}
th,td{padding:.3em .6em;border-bottom:1px solid #ddd;text-align:left;vertical-align:middle}
th{background:#f3f3f3}
tr.down td{background:#fde8e8}
tr.untrusted td{background:#fff5d6}
.state{font-weight:bold}
svg{background:#fafafa;border:1px solid #eee}
.inside{stroke:#c0392b}
.outside{stroke:#2471a3}
.legend .inside{color:#c0392b}
.legend .outside{color:#2471a3}
)";

std::string cell(std::string_view raw) { return "<td>" + HtmlText(raw) + "</td>"; }

// How long ago, in the largest whole unit.
std::string ago(SystemClock::duration elapsed) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  if (seconds < 0) seconds = 0;
  if (seconds < 120) return fmt::format("{} s ago", seconds);
  if (seconds < 7200) return fmt::format("{} min ago", seconds / 60);
  return fmt::format("{} h ago", seconds / 3600);
}

std::string stateName(const KnownUnit& unit) {
  switch (unit.state) {
    case UnitState::kNew:
      return "not read yet";
    case UnitState::kUp:
      return "up";
    case UnitState::kDown:
      return "down";
    case UnitState::kUntrusted:
      return "not trusted";
  }
  return "";
}

std::string rowClass(const KnownUnit& unit) {
  if (unit.state == UnitState::kDown) return " class=\"down\"";
  if (unit.state == UnitState::kUntrusted) return " class=\"untrusted\"";
  return "";
}

// The readings the status block shows, in its forms; empty where the last
// read that succeeded had none.
std::vector<std::string> readings(const daikin::Daikin& last) {
  std::vector<std::string> cells(8);
  if (last.ControlInfo) {
    const daikin::ControlInfo& control = *last.ControlInfo;
    cells[0] = control.Power.String();
    cells[1] = control.Mode.String();
    cells[2] = control.Temperature.String();
    cells[3] = control.Fan.String();
  }
  if (last.SensorInfo) {
    cells[4] = last.SensorInfo->HomeTemperature.String();
    cells[5] = last.SensorInfo->OutsideTemperature.String();
    cells[6] = last.SensorInfo->Humidity.String();
  }
  if (last.PowerInfo) {
    cells[7] = fmt::format("{} kWh cooling, {} kWh heating", last.PowerInfo->DayCool.String(),
                           last.PowerInfo->DayHeat.String());
  }
  return cells;
}

std::string row(const KnownUnit& unit, SystemClock::time_point now) {
  const daikin::Daikin& last = unit.last;
  std::string html = "<tr" + rowClass(unit) + ">";
  html += cell(last.BasicInfo ? std::string_view(last.BasicInfo->Name.value) : "");
  html += cell(unit.handle.Address);
  html += cell(daikin::NameOf(KindOf(unit)));
  for (const std::string& reading : readings(last)) html += cell(reading);
  html += cell(unit.lastRead ? ago(now - *unit.lastRead) : "never");
  html += "<td class=\"state\" title=\"" + HtmlText(unit.error) + "\">" +
          HtmlText(stateName(unit)) + "</td>";
  html += "<td>" + TemperatureChart(unit.history, now) + "</td>";
  return html + "</tr>\n";
}

// The y of a temperature between low and high.
double yOf(double value, double low, double high) {
  return kChartHeight - 4 - (value - low) / (high - low) * (kChartHeight - 8);
}

std::string polyline(const std::vector<Sample>& samples, std::optional<double> Sample::*which,
                     SystemClock::time_point now, double low, double high, const char* name) {
  std::string points;
  for (const Sample& sample : samples) {
    if (!(sample.*which)) continue;
    double age = std::chrono::duration<double>(now - sample.at).count();
    double span = std::chrono::duration<double>(History::kSpan).count();
    double x = kChartWidth * (1 - std::clamp(age / span, 0.0, 1.0));
    if (!points.empty()) points += ' ';
    points += fmt::format("{:.1f},{:.1f}", x, yOf(*(sample.*which), low, high));
  }
  if (points.empty()) return "";
  return fmt::format(
      R"(<polyline class="{}" fill="none" stroke-width="1.5" points="{}"><title>{}</title></polyline>)",
      name, points, name);
}

}  // namespace

std::string TemperatureChart(const History& history, SystemClock::time_point now) {
  std::vector<Sample> samples = history.Since(now);
  std::optional<double> low;
  std::optional<double> high;
  for (const Sample& sample : samples) {
    for (const std::optional<double>& value : {sample.inside, sample.outside}) {
      if (!value) continue;
      low = std::min(low.value_or(*value), *value);
      high = std::max(high.value_or(*value), *value);
    }
  }
  std::string svg = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" role="img">)",
      kChartWidth, kChartHeight);
  if (low) {
    // At least two degrees of room, so that a flat line sits in the middle.
    double bottom = std::floor(std::min(*low, (*low + *high) / 2 - 1));
    double top = std::ceil(std::max(*high, (*low + *high) / 2 + 1));
    svg += fmt::format(R"(<title>{:g} to {:g} °C over the last 24 hours</title>)", bottom, top);
    svg += polyline(samples, &Sample::inside, now, bottom, top, "inside");
    svg += polyline(samples, &Sample::outside, now, bottom, top, "outside");
  } else {
    svg += "<title>no readings in the last 24 hours</title>";
  }
  return svg + "</svg>";
}

std::string StatusPage(const UnitTable& units, SystemClock::time_point now,
                       std::chrono::seconds refresh) {
  std::string html = fmt::format(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"refresh\" content=\"{}\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>brisko: {} units</title>\n<style>\n{}</style>\n</head>\n<body>\n"
      "<h1>Units</h1>\n",
      refresh.count(), units.size(), kStyle);
  html +=
      fmt::format("<p>{} units known; this page reloads every {} s. Times are {:%F %T} UTC.</p>\n",
                  units.size(), refresh.count(), std::chrono::floor<std::chrono::seconds>(now));
  html +=
      "<table>\n<thead><tr><th>Name</th><th>Address</th><th>Kind</th><th>Power</th>"
      "<th>Mode</th><th>Set temperature</th><th>Fan speed</th><th>Inside</th><th>Outside</th>"
      "<th>Inside humidity</th><th>Energy today</th><th>Last read</th><th>State</th>"
      "<th class=\"legend\">Last 24 h: <span class=\"inside\">inside</span>, "
      "<span class=\"outside\">outside</span></th></tr></thead>\n<tbody>\n";
  for (const auto& [address, unit] : units) html += row(*unit, now);
  return html + "</tbody>\n</table>\n</body>\n</html>\n";
}

}  // namespace serve
