// brisko's command line in-process: the input's pieces between NUL bytes
// are the words after the program's name. The handlers hand their action to
// a run that here only records it, so nothing touches the network.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/brisko/command_line/commands.hpp"
#include "fuzz/fuzz_check.hpp"
#include "pkg/cli/execute.hpp"

namespace {

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::vector<Action> actions;
  // What the run was handed: whether its ranges may be swept, and are not
  // beside an address.
  bool rangesTaken = true;
};

Outcome run(const std::vector<std::string>& words) {
  Settings settings;
  Outcome outcome;
  auto record = [&outcome](Action action, const Settings& given) {
    outcome.actions.push_back(action);
    outcome.rangesTaken = !daikin::CheckSweepRanges(given.subnets) &&
                          (given.subnets.empty() || given.address.empty());
    return 0;
  };
  std::ostringstream out;
  std::ostringstream err;
  outcome.status = cli::Execute(briskoCmd(settings, record), words, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  std::vector<std::string> words;
  for (std::size_t start = 0; !input.empty();) {
    std::size_t end = input.find('\0', start);
    words.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  Outcome first = run(words);
  FUZZ_CHECK(first.status == 0 || first.status == 1);
  if (first.status == 1) {
    // A command-line error: the message and usage on standard error, nothing run.
    FUZZ_CHECK(first.err.starts_with("Error: ") && first.err.ends_with("\n\n"));
    FUZZ_CHECK(first.out.empty() && first.actions.empty());
  } else {
    FUZZ_CHECK(first.err.empty());
    FUZZ_CHECK(first.actions.size() <= 1);
    if (!first.actions.empty()) {
      FUZZ_CHECK(first.out.empty());
      FUZZ_CHECK(first.actions[0] == Action::kStatus || first.actions[0] == Action::kPowerOn ||
                 first.actions[0] == Action::kPowerOff || first.actions[0] == Action::kClock ||
                 first.actions[0] == Action::kEnergy || first.actions[0] == Action::kServe);
      FUZZ_CHECK(first.rangesTaken);
    }
  }
  // Nothing of one command line may leak into the next.
  Outcome second = run(words);
  FUZZ_CHECK(second.status == first.status && second.out == first.out && second.err == first.err &&
             second.actions == first.actions);
  return 0;
}
