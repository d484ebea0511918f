#include "cmd/brisko/output/output_format.hpp"

#include <array>

#include "cmd/brisko/output/json_report.hpp"
#include "cmd/brisko/output/prometheus_report.hpp"
#include "cmd/brisko/output/text_report.hpp"

namespace {

constexpr std::array kFormats = {
    OutputFormat{.name = "text",
                 .help = "status blocks and switching lines",
                 .forPeople = true,
                 .thisYear = false,
                 .writer = NewTextReport},
    OutputFormat{.name = "json", .help = "one JSON object per unit", .writer = NewJsonReport},
    OutputFormat{.name = "prometheus",
                 .help = "the Prometheus text exposition (status and energy)",
                 .switches = false,
                 .writer = NewPrometheusReport},
};

}  // namespace

std::span<const OutputFormat> OutputFormats() { return kFormats; }

const OutputFormat* OutputFormatNamed(std::string_view name) {
  for (const OutputFormat& format : kFormats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

std::string OutputFormatNames() {
  std::string names;
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (i > 0) names += i + 1 < kFormats.size() ? ", " : " or ";
    names += kFormats[i].name;
  }
  return names;
}
