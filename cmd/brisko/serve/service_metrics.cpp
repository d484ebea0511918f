#include "cmd/brisko/serve/service_metrics.hpp"

#include <fmt/format.h>

#include <chrono>

#include "cmd/brisko/config/version.hpp"

namespace serve {
namespace {

// A label value with the format's three escapes; addresses and MACs are
// ASCII, and the version is the build's.
std::string escaped(std::string_view raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

void family(std::vector<std::string>& lines, std::string_view name, std::string_view type,
            std::string_view help) {
  lines.push_back(fmt::format("# HELP {} {}", name, help));
  lines.push_back(fmt::format("# TYPE {} {}", name, type));
}

}  // namespace

void ServiceMetrics::UnitRead(const KnownUnit& unit) {
  // Told also of units that are known but not read.
  if (unit.readsOk + unit.readsFailed == 0) return;
  double seconds = unit.lastDuration.count();
  ++reads_;
  seconds_ += seconds;
  for (std::size_t k = 0; k < kBuckets.size(); ++k) {
    if (seconds <= kBuckets[k]) ++counts_[k];
  }
}

std::vector<std::string> ServiceMetrics::Exposition(const Scheduler& scheduler) const {
  const UnitTable& units = scheduler.Units();
  std::vector<std::string> lines;
  family(lines, "brisko_build_info", "gauge", "The build of brisko serving; always 1.");
  lines.push_back(fmt::format("brisko_build_info{{version=\"{}\"}} 1", escaped(kVersion)));

  family(lines, "brisko_units", "gauge", "The units the service knows.");
  lines.push_back(fmt::format("brisko_units {}", units.size()));

  family(lines, "brisko_untrusted_units", "gauge",
         "Secure units found by discovery that the service does not give their key; always 1.");
  for (const auto& [address, unit] : units) {
    if (unit->state != UnitState::kUntrusted) continue;
    lines.push_back(fmt::format("brisko_untrusted_units{{address=\"{}\",mac=\"{}\"}} 1",
                                escaped(address), escaped(unit->mac)));
  }

  family(lines, "brisko_discovery_rounds_total", "counter", "Discovery rounds run.");
  lines.push_back(fmt::format("brisko_discovery_rounds_total {}", scheduler.DiscoveryRounds()));

  family(lines, "brisko_unit_reads_total", "counter", "Reads of each unit, by result.");
  for (const auto& [address, unit] : units) {
    if (unit->readsOk + unit->readsFailed == 0) continue;
    for (auto [result, count] :
         {std::pair{"ok", unit->readsOk}, std::pair{"error", unit->readsFailed}}) {
      lines.push_back(fmt::format("brisko_unit_reads_total{{address=\"{}\",result=\"{}\"}} {}",
                                  escaped(address), result, count));
    }
  }

  family(lines, "brisko_unit_last_read_timestamp_seconds", "gauge",
         "When each unit's last successful read ended, in seconds since the epoch.");
  for (const auto& [address, unit] : units) {
    if (!unit->lastRead) continue;
    double seconds = std::chrono::duration<double>(unit->lastRead->time_since_epoch()).count();
    lines.push_back(fmt::format("brisko_unit_last_read_timestamp_seconds{{address=\"{}\"}} {:.3f}",
                                escaped(address), seconds));
  }

  family(lines, "brisko_unit_read_duration_seconds", "histogram",
         "How long each read of a unit took, successful or not.");
  for (std::size_t k = 0; k < kBuckets.size(); ++k) {
    lines.push_back(fmt::format("brisko_unit_read_duration_seconds_bucket{{le=\"{}\"}} {}",
                                kBuckets[k], counts_[k]));
  }
  lines.push_back(
      fmt::format("brisko_unit_read_duration_seconds_bucket{{le=\"+Inf\"}} {}", reads_));
  lines.push_back(fmt::format("brisko_unit_read_duration_seconds_sum {}", seconds_));
  lines.push_back(fmt::format("brisko_unit_read_duration_seconds_count {}", reads_));
  return lines;
}

}  // namespace serve
