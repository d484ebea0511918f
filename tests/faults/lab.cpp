#include "tests/faults/lab.hpp"

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

Run RunBrisko(const std::vector<std::string>& args, const e2e::TempDir& dir,
              std::chrono::milliseconds limit, const std::vector<std::string>& launcher) {
  support::ProcessOptions options;
  options.argv = launcher;
  options.argv.push_back(support::BriskoPath());
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = dir.path().string();
  options.timeout = limit;
  auto start = Clock::now();
  Run run;
  run.result = support::Run(options);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return run;
}

}  // namespace faults
