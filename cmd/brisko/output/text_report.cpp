#include "cmd/brisko/output/text_report.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "cmd/brisko/output/energy_chart.hpp"
#include "cmd/brisko/output/history_view.hpp"
#include "cmd/brisko/output/output.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/terminal.hpp"

namespace {

// "Kitchen, Bed 2": the zones' names as the unit holds them.
std::string zoneNames(const std::vector<daikin::Zone>& zones) {
  std::string text;
  for (const daikin::Zone& zone : zones) {
    if (!text.empty()) text += ", ";
    text += zone.Name;
  }
  return text;
}

class TextReport final : public Report {
 public:
  bool Read(const daikin::Daikin& unit) override {
    // "Current ADDR:", the unit's lines, an empty line.
    std::vector<std::string> block = {fmt::format("Current {}:", unit.Address)};
    for (std::string& line : unit.Lines()) block.push_back(std::move(line));
    block.emplace_back();
    return output::Emit(unit.Address, block);
  }

  // "Energy ADDR (NAME):", the charts, an empty line; nothing for a unit
  // without history, whose line the turn wrote.
  bool Energy(const daikin::Daikin& unit) override {
    if (!WhyNoHistory(unit).empty()) return true;
    const std::string& name = unit.BasicInfo ? unit.BasicInfo->Name.value : "";
    std::string heading =
        fmt::format("Energy {}{}:", unit.Address, name.empty() ? "" : fmt::format(" ({})", name));
    // The charts' colours go out as they are; the unit's texts must not.
    const bool terminal = text::IsTerminal(1);
    std::vector<std::string> block = {terminal ? text::EscapeLineForTerminal(heading) : heading};
    ChartStyle style{.unicode = text::LocaleIsUtf8(), .colour = terminal && text::ColourAllowed()};
    for (std::string& line : EnergyChart(DatedHere(*unit.EnergyHistory), style)) {
      block.push_back(std::move(line));
    }
    block.emplace_back();
    return output::EmitShown(unit.Address, block);
  }

  bool Switched(const daikin::Daikin& unit, bool on) override {
    std::vector<std::string> line = {
        fmt::format("Switching {} {}", unit.Address, on ? "on" : "off")};
    return output::Emit(unit.Address, line);
  }

  // The switching line stands; the refusal is an error line of its own.
  bool FollowedUp(const daikin::Daikin&, const daikin::FeatureSettings&,
                  std::string_view error) override {
    if (!error.empty()) logger::Error(error);
    return true;
  }

  bool ZonesSwitched(const daikin::Daikin& unit, const std::vector<daikin::Zone>& zones,
                     bool on) override {
    std::vector<std::string> line = {
        fmt::format("Switching {} zones {} {}", unit.Address, zoneNames(zones), on ? "on" : "off")};
    return output::Emit(unit.Address, line);
  }

  // A line for each unit set, as for each unit switched; none for the rest.
  bool ClockSet(const daikin::Daikin& unit, bool set) override {
    if (!set) return true;
    std::vector<std::string> line = {fmt::format("Setting the clock of {}", unit.Address)};
    return output::Emit(unit.Address, line);
  }

  void Failed(const daikin::Daikin&, std::string_view error) override { logger::Error(error); }

  bool EndRound() override { return true; }
};

}  // namespace

std::unique_ptr<Report> NewTextReport(Action) { return std::make_unique<TextReport>(); }
