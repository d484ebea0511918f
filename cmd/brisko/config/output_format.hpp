#pragma once

#include <optional>
#include <string_view>

// What the tool writes on standard output: status blocks and switching
// lines for people, JSON Lines, or the Prometheus text exposition.
enum class OutputFormat { kText, kJson, kPrometheus };

// The format a name of --output names: text, json or prometheus.
constexpr std::optional<OutputFormat> OutputFormatNamed(std::string_view name) {
  if (name == "text") return OutputFormat::kText;
  if (name == "json") return OutputFormat::kJson;
  if (name == "prometheus") return OutputFormat::kPrometheus;
  return std::nullopt;
}
