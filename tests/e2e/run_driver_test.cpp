/*
 * Runs the brisko program against simulated units and compares standard output, standard error and
 * exit status with the exact text expected. A test starts a Sim first, because its address goes
 * into the arguments, and gives it faults that spoil chosen replies. After the run, setRequests
 * picks the writes out of the requests the simulator received, which shows whether a unit was
 * really switched whatever the output says. Tests that need odd descriptors go through redirected
 * and a shell, and those on discovery run in a network namespace of their own.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/closed_port.hpp"

namespace e2e {
namespace {

// Keeps the order of arrival and the whole request text, so callers can both count the writes and
// look into the query. It matches the classic path alone; requests on other paths are dropped.
std::vector<std::string> setRequests(const std::vector<std::string>& requests) {
  std::vector<std::string> sets;
  for (const auto& r : requests) {
    if (r.find("/aircon/set_control_info") != std::string::npos) sets.push_back(r);
  }
  return sets;
}

// In text mode the intro line and the block share standard output, and the comparison is of the
// whole text, so a changed, added or moved line fails here.
TEST(StatusTest, PrintsTheWholeBlockOfAFullyReadUnit) {
  Sim sim(FixedUnit());
  TempDir dir;
  auto r = Brisko({"status", "--address", sim.address()}, dir);
  EXPECT_EQ(r.out, Intro() + FixedUnitBlock(sim.address()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(StatusTest, TheFirstFailingReadSkipsTheUnit) {
  struct Case {
    std::vector<std::string> faults;
    std::string error;
  };
  // In order of the reads: identity, control settings, sensors, energy. The energy case sends two
  // values, 1/2, where 24 hourly ones are expected. An empty body parses to 0 records, which is an
  // error of its own and not a unit without settings.
  const Case cases[] = {
      {{"/common/basic_info=ret=NG"}, "device returned error ret=NG"},
      {{"/aircon/get_control_info=body=ret=OK,mode=5"}, "unknown mode value: 5"},
      {{"/aircon/get_sensor_info=body=ret=SERIAL NG"}, "device returned error ret=SERIAL NG"},
      {{"/aircon/get_day_power_ex=body=ret=OK,curr_day_cool=1/2"},
       "expected 24 elements in day power data, got 2"},
      // A later read's fault is never reached when an earlier one fails.
      {{"/aircon/get_control_info=body=", "/aircon/get_sensor_info=ret=NG"},
       "Have 0 rows of records, want just one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> more;
    // The simulator takes one --fault flag for each fault, so a case with two faults adds four
    // arguments.
    for (const auto& f : c.faults) more.insert(more.end(), {"--fault", f});
    Sim sim(FixedUnit(more));
    TempDir dir;
    auto r = Brisko({"status", "-a", sim.address()}, dir);
    // Nothing but the intro may be printed, even where earlier reads succeeded: the block appears
    // complete or not at all.
    EXPECT_EQ(r.out, Intro());
    EXPECT_EQ(r.err, ErrorLine(sim.address() + ": " + c.error));
    EXPECT_EQ(r.exit_code, 1);
  }
}

// A unit that cannot be read is one error line, and the run ends with 1.
TEST(StatusTest, AnUnreachableUnitIsOneErrorLine) {
  support::ClosedPort closed;
  const std::string address = closed.Address();
  TempDir dir;
  // std::pair is spelled out on the first entry to fix the element type; the plain braces after it
  // are then converted to the same type.
  for (const auto& [command, code] : {std::pair{"status", 1}, {"on", 1}, {"off", 1}}) {
    SCOPED_TRACE(command);
    auto r = Brisko({command, "--address", address}, dir);
    EXPECT_EQ(r.out, Intro());
    std::string prefix = "\x1b[31mERRO\x1b[0m Get \"http://" + address + "/common/basic_info\": ";
    // rfind with position 0 can match at the very start only, so this is a starts-with test. What
    // follows the URL, the reason for the failure, is left open.
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    // The first newline must be the last character, which means exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.exit_code, code);
  }
}

// A refused connection is tried twice more; --verbose shows each retry.
TEST(StatusTest, VerboseShowsEachRetryOfARefusedRequest) {
  support::ClosedPort closed;
  const std::string address = closed.Address();
  TempDir dir;
  auto r = Brisko({"status", "-v", "--address", address}, dir);
  const std::string refused =
      "Get \"http://" + address + "/common/basic_info\": connection refused";
  // Three attempts give two debug lines, with the wait doubling from 500 to 1000 ms. The third
  // refusal is the error itself and goes to standard error, without the address in front because
  // the message already holds the URL.
  EXPECT_EQ(r.out, Intro() + DebugLine(refused + "; trying again in 500 ms") +
                       DebugLine(refused + "; trying again in 1000 ms"));
  EXPECT_EQ(r.err, ErrorLine(refused));
  EXPECT_EQ(r.exit_code, 1);
}

// A switch reads the identity and the control settings, and nothing else: a
// unit whose sensors or energy cannot be read is switched without a word.
TEST(SwitchTest, OnlyTheReadsASwitchNeedsStopIt) {
  // An empty error stands for a run that must succeed in silence; it goes together with switched
  // being true.
  struct Case {
    std::string fault;
    std::string error;
    bool switched;
  };
  const Case cases[] = {
      {"/common/basic_info=ret=NG", "device returned error ret=NG", false},
      {"/aircon/get_control_info=body=ret=OK,mode=5", "unknown mode value: 5", false},
      {"/aircon/get_sensor_info=body=ret=SERIAL NG", "", true},
      {"/aircon/get_day_power_ex=body=ret=NG", "", true},
  };
  for (const auto& c : cases) {
    for (std::string command : {"on", "off"}) {
      SCOPED_TRACE(command + " " + c.fault);
      Sim sim(FixedUnit({"--fault", c.fault}));
      TempDir dir;
      auto r = Brisko({command, "-q", "--address", sim.address()}, dir);
      EXPECT_EQ(r.err, c.error.empty() ? "" : ErrorLine(sim.address() + ": " + c.error));
      EXPECT_EQ(r.out, c.switched ? "Switching " + sim.address() + " " + command + "\n" : "");
      EXPECT_EQ(r.exit_code, c.switched ? 0 : 1);
      // The count is taken from the simulator, not from the output: a failed read must stop the
      // run before the write, and a successful run must write once, not twice.
      EXPECT_EQ(setRequests(sim.Requests()).size(), c.switched ? 1u : 0u);
    }
  }
}

TEST(SwitchTest, OnWritesTheSettingsReadWithTheOptionsApplied) {
  struct Case {
    std::vector<std::string> options;
    std::string query;
  };
  // An option changes its own field and the rest is written back as read. Mode is the exception:
  // --mode 4 alone also moves the target from 24.0 to 22.0, but a temperature given beside it
  // wins, so 23 with mode 4 writes 23.0. Whole degrees are written with one decimal.
  const Case cases[] = {
      {{}, "pow=1&mode=3&f_rate=A&f_dir=0&stemp=24.0&shum=0"},
      {{"--temperature", "21.5"}, "pow=1&mode=3&f_rate=A&f_dir=0&stemp=21.5&shum=0"},
      {{"-t", "23"}, "pow=1&mode=3&f_rate=A&f_dir=0&stemp=23.0&shum=0"},
      // Heat's remembered 22.0 comes with the mode.
      {{"--mode", "4"}, "pow=1&mode=4&f_rate=A&f_dir=0&stemp=22.0&shum=0"},
      {{"--fan", "B"}, "pow=1&mode=3&f_rate=B&f_dir=0&stemp=24.0&shum=0"},
      {{"-f", "7"}, "pow=1&mode=3&f_rate=7&f_dir=0&stemp=24.0&shum=0"},
      {{"--temperature", "23", "--mode", "4", "--fan", "B"},
       "pow=1&mode=4&f_rate=B&f_dir=0&stemp=23.0&shum=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // The unit starts switched off, so the pow=1 in each query can come from the command alone.
    Sim sim(FixedUnit({"--state", "pow=0&f_dir=0"}));
    TempDir dir;
    std::vector<std::string> args = {"on", "--address", sim.address()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = Brisko(args, dir);
    EXPECT_EQ(r.out, Intro() + "Switching " + sim.address() + " on\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
    auto sets = setRequests(sim.Requests());
    ASSERT_EQ(sets.size(), 1u);
    // The question mark in front and the space behind pin the query at both ends. The space is the
    // one before the HTTP version, so an extra parameter at either end would fail.
    EXPECT_NE(sets[0].find("/aircon/set_control_info?" + c.query + " "), std::string::npos)
        << sets[0];
  }
}

// Units ignore targets between the half degrees.
TEST(SwitchTest, TheTargetIsWrittenAsTheNearestHalfDegree) {
  const std::string rounded = "written as 21.5: units take whole and half degrees";
  struct Case {
    std::vector<std::string> options;
    std::string stemp;
    std::string info;  // after the version line
  };
  // 21.7 is 0.2 from 21.5 and 0.3 from 22.0, so it goes down; 21.75 lies midway and goes up to
  // 22.0. A value already on a half degree gives no info line. With -q the line is dropped but the
  // rounding stays.
  const Case cases[] = {
      {{"-t", "21.7"}, "21.5", InfoLine("Temperature 21.7 " + rounded)},
      {{"-t", "21.75"},
       "22.0",
       InfoLine("Temperature 21.75 written as 22.0: units take whole and half degrees")},
      {{"-t", "21.5"}, "21.5", ""},
      {{"-t", "21.7", "-q"}, "21.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1]);
    Sim sim(FixedUnit());
    TempDir dir;
    std::vector<std::string> args = {"on", "--address", sim.address()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = Brisko(args, dir);
    // Three options instead of two means that the case carries -q after the temperature; a new
    // case with more options has to respect this.
    bool quiet = c.options.size() > 2;
    EXPECT_EQ(r.out, (quiet ? "" : Intro() + c.info) + "Switching " + sim.address() + " on\n");
    EXPECT_EQ(r.exit_code, 0);
    auto sets = setRequests(sim.Requests());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_NE(sets[0].find("&stemp=" + c.stemp + "&"), std::string::npos) << sets[0];
  }
}

TEST(SwitchTest, OffWritesPowerZeroAndTheUnitTakesIt) {
  Sim sim(FixedUnit());
  TempDir dir;
  auto r = Brisko({"off", "--address", sim.address()}, dir);
  EXPECT_EQ(r.out, Intro() + "Switching " + sim.address() + " off\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);

  // A second run against the same simulator reads the state back, which shows that the write took
  // effect and was not just sent. Its own requests are reads, so the count of writes below is
  // still 1.
  auto status = Brisko({"status", "-q", "--address", sim.address()}, dir);
  EXPECT_NE(status.out.find("\nPower: Off\n"), std::string::npos) << status.out;

  auto sets = setRequests(sim.Requests());
  ASSERT_EQ(sets.size(), 1u);
  // Off writes the full set of settings with the power alone changed, so mode, fan and target are
  // kept for the next on.
  EXPECT_NE(sets[0].find("?pow=0&mode=3&f_rate=A&f_dir=0&stemp=24.0&shum=0 "), std::string::npos)
      << sets[0];
}

TEST(SwitchTest, ARefusedOptionOrWriteEndsWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> faults;
    std::string error;
    // True when the write reached the unit, even though the unit then refused it. Bad options and
    // incomplete control replies must fail earlier, with no write sent.
    bool written;
  };
  // Fan letters are case sensitive: B is accepted in the test above, a is refused here. A reply
  // without a ret field is treated as a refusal with an empty code, not as success.
  const Case cases[] = {
      {{"on", "--mode", "9"}, {}, "unknown mode value: 9", false},
      {{"on", "--mode", "x"},
       {},
       "invalid mode value: x (err=cannot read \"x\" as an integer: invalid syntax)",
       false},
      {{"on", "--fan", "a"}, {}, "unknown fan value: a", false},
      {{"on", "--temperature", "abc"},
       {},
       "Temperature: error parsing stemp=abc: cannot read \"abc\" as a number: invalid "
       "syntax",
       false},
      // The temperature is refused before the mode is looked at.
      {{"on", "--temperature", "abc", "--mode", "9"},
       {},
       "Temperature: error parsing stemp=abc: cannot read \"abc\" as a number: invalid "
       "syntax",
       false},
      {{"on"},
       {"/aircon/set_control_info=ret=PARAM NG"},
       "device returned error ret=PARAM NG",
       true},
      {{"on"}, {"/aircon/set_control_info=no-ret"}, "device returned error ret=", true},
      {{"off"},
       {"/aircon/set_control_info=ret=PARAM NG"},
       "device returned error ret=PARAM NG",
       true},
      // A control reply without power or mode is no basis for a write.
      {{"off"},
       {"/aircon/get_control_info=body=ret=OK,mode=3,stemp=22.0"},
       "cannot write back the control settings: the unit reported no power",
       false},
      {{"on", "--mode", "3"},
       {"/aircon/get_control_info=body=ret=OK,pow=0"},
       "cannot write back the control settings: the unit reported no mode",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> more;
    for (const auto& f : c.faults) more.insert(more.end(), {"--fault", f});
    Sim sim(FixedUnit(more));
    TempDir dir;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--address", sim.address()});
    auto r = Brisko(args, dir);
    // The switching line follows a confirmed write only.
    EXPECT_EQ(r.out, Intro());
    EXPECT_EQ(r.err, ErrorLine(sim.address() + ": " + c.error));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(setRequests(sim.Requests()).size(), c.written ? 1u : 0u);
  }
}

TEST(OutputTest, QuietDropsTheInformativeLinesOnly) {
  Sim sim(FixedUnit());
  TempDir dir;
  std::string block = FixedUnitBlock(sim.address());
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Quiet and verbose are independent: -qv drops the intro, and verbose adds nothing here since no
  // request has to be retried. One simulator serves all the rows because a status changes nothing
  // in the unit.
  const Case cases[] = {
      {{"status", "--quiet"}, block},
      {{"-q", "status"}, block},
      {{"status", "-qv"}, block},
      {{"status", "--verbose"}, Intro() + block},
      {{"status", "--quiet=false"}, Intro() + block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--address", sim.address()});
    auto r = Brisko(args, dir);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
  }

  // Error lines stay.
  Sim failing(FixedUnit({"--fault", "/common/basic_info=ret=NG"}));
  // -q leaves standard output empty for a failed unit, while the error line and the exit status
  // are the same as without it.
  auto r = Brisko({"status", "-q", "-a", failing.address()}, dir);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, ErrorLine(failing.address() + ": device returned error ret=NG"));
  EXPECT_EQ(r.exit_code, 1);
}

// brisko run by a shell that first applies redirect (such as ">/dev/full").
support::ProcessOptions redirected(const std::string& redirect, std::vector<std::string> args,
                                   const TempDir& dir) {
  support::ProcessOptions options;
  // $0 is brisko's path and $@ its arguments; redirect is pasted in unquoted, because the shell
  // has to parse it. exec replaces the shell with brisko under the same process id, and the
  // descriptor test below depends on this when it looks into /proc and sends a signal.
  options.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirect, support::BriskoPath()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = dir.path().string();
  return options;
}

// Output that cannot be written is a failure: its error line, status 1. A
// switch still goes ahead.
TEST(OutputTest, AStatusOrSwitchingLineThatCannotBeWrittenEndsWithStatusOne) {
  for (std::string command : {"status", "on", "off"}) {
    SCOPED_TRACE(command);
    Sim sim(FixedUnit());
    TempDir dir;
    // /dev/full accepts being opened and fails each write with "no space left on device", so the
    // failure comes at the output and not at the start.
    auto r = support::Run(redirected(">/dev/full", {command, "-q", "-a", sim.address()}, dir));
    EXPECT_EQ(r.err, ErrorLine("Could not write output for " + sim.address() +
                               ": write /dev/stdout: no space left on device"));
    EXPECT_EQ(r.exit_code, 1);
    // The write to the unit comes before the line that reports it, so on and off have switched the
    // unit by the time the output fails. Status 1 therefore does not mean that nothing was
    // switched.
    EXPECT_EQ(setRequests(sim.Requests()).size(), command == "status" ? 0u : 1u);
  }
}

// Descriptors 0 to 2 closed at the start are opened on /dev/null, so that no
// socket or event descriptor takes their numbers and gets the output.
TEST(OutputTest, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  struct Case {
    std::string redirect;
    std::vector<int> closed;
  };
  const Case cases[] = {{">&-", {1}}, {"<&- >&- 2>&-", {0, 1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect);
    // The hanging sensor read holds brisko in the middle of its run, so that its descriptors can
    // be inspected while it is alive.
    Sim sim(FixedUnit({"--fault", "/aircon/get_sensor_info=hang"}));
    TempDir dir;
    support::Background brisko(redirected(c.redirect, {"status", "-a", sim.address()}, dir));
    // Waits until brisko has made its way to the hanging read. Checking sooner could look at the
    // process before it, or even the shell, has dealt with the descriptors.
    ASSERT_TRUE(sim.AwaitRequest("/aircon/get_sensor_info"));
    for (int fd : c.closed) {
      std::error_code ec;
      // The overload with an error code does not throw. If the descriptor is not open it returns
      // an empty path, and the expectation below reports which number was wrong.
      auto target = std::filesystem::read_symlink(
          "/proc/" + std::to_string(brisko.pid()) + "/fd/" + std::to_string(fd), ec);
      EXPECT_EQ(target, "/dev/null") << fd;
    }
    // The run would otherwise sit in the hanging read. Being ended by SIGTERM counts as a normal
    // end, hence the expected status 0.
    brisko.Signal(SIGTERM);
    auto r = brisko.Wait();
    EXPECT_EQ(r.exit_code, 0);
  }
}

// Without an address, in a namespace where only loopback is up, discovery
// finds no unit: one warning that --quiet leaves in place, status 1, and
// --verbose adds discovery's own diagnostics.
TEST(OutputTest, NoUnitFoundIsAWarningAndStatusOne) {
  TempDir dir;
  const std::string debug = DebugLine("Broadcast addresses: []");
  const std::string none = WarnLine("No unit answered discovery.");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Warnings and debug lines go to standard output in text mode, after the intro, and the order is
  // part of the comparison. -q takes away the intro and leaves the debug line that -v asked for.
  const Case cases[] = {
      {{"status"}, Intro() + none},
      {{"on"}, Intro() + none},
      {{"off"}, Intro() + none},
      {{"status", "-v"}, Intro() + debug + none},
      {{"on", "--verbose", "--mode", "4"}, Intro() + debug + none},
      {{"status", "-qv"}, debug + none},
      {{"off", "-q"}, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    // The separate namespace keeps the result independent of the machine: on the host's own
    // network discovery might find a real unit, and on or off would then switch it.
    auto r = Brisko(c.args, dir, /*netns=*/true);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1);
  }
}

}  // namespace
}  // namespace e2e
