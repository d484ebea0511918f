#include "tests/support/output_checks.hpp"

#include <sstream>

#include "tests/support/process.hpp"

namespace support {
namespace {

std::string problemsOf(const ProcessResult& result) {
  if (result.exit_code == 0) return "";
  return "exit " + std::to_string(result.exit_code) + ": " + result.out + result.err;
}

}  // namespace

std::string SchemaProblems(const std::string& lines) {
  ProcessOptions options;
  options.argv = {BRISKO_VALIDATE_JSON_LINES, BRISKO_JSON_SCHEMA};
  options.stdin_data = lines;
  return problemsOf(Run(options));
}

std::string PromtoolProblems(const std::string& exposition) {
  ProcessOptions options;
  options.argv = {"/usr/bin/promtool", "check", "metrics"};
  options.stdin_data = exposition;
  return problemsOf(Run(options));
}

std::map<std::string, double> Samples(const std::string& exposition) {
  std::map<std::string, double> samples;
  std::istringstream lines(exposition);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    size_t space = line.rfind(' ');
    samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
  }
  return samples;
}

}  // namespace support
