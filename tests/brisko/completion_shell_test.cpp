#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

// The printed scripts loaded into real shells, which then ask the built
// program for candidates. Nothing here runs a handler.
namespace {

using Words = std::vector<std::string>;

const Words kOptionWords = {"--address", "--config", "--help",   "--key",       "--name",
                            "--output",  "--quiet",  "--subnet", "--trust-new", "--verbose",
                            "--version", "-a",       "-c",       "-h",          "-k",
                            "-o",        "-q",       "-v"};

// The lines to complete and the candidates each must give, in any order.
struct Expected {
  std::string line;
  Words candidates;
};
const Expected kCases[] = {
    {"brisko st", {"status"}},
    {"brisko cl", {"clock"}},
    {"brisko en", {"energy"}},
    {"brisko clock --f", {"--force"}},
    {"brisko on --te", {"--temperature"}},
    {"brisko -", kOptionWords},
    {"brisko on --mode ", {"0", "2", "3", "4", "6"}},
    {"brisko on -f ", {"A", "B", "3", "4", "5", "6", "7"}},
    {"brisko -q on -m 3", {"3"}},
    {"brisko on --swing ", {"off", "vertical", "horizontal", "both"}},
    {"brisko on --swing h", {"horizontal"}},
    {"brisko on --powerful ", {"on", "off"}},
    {"brisko on --econo o", {"on", "off"}},
    {"brisko on --streamer of", {"off"}},
    {"brisko on --demand ",
     {"off", "40", "45", "50", "55", "60", "65", "70", "75", "80", "85", "90", "95", "100"}},
    {"brisko on --demand 9", {"90", "95"}},
    {"brisko -o ", {"text", "json", "prometheus"}},
    {"brisko status -o j", {"json"}},
    // No file name is an address, a temperature, a name or a duration; and
    // completing a name never discovers units.
    {"brisko -a ", {}},
    {"brisko --key ", {}},
    {"brisko on --temperature ", {}},
    {"brisko --name ", {}},
    {"brisko status --subnet ", {}},
    {"brisko status --watch ", {}},
};

// A home of its own, so that no shell reads or writes the user's files.
class Shells : public ::testing::Test {
 protected:
  support::TempDir temp_;
  const std::string home_ = temp_.path().string();

  // Runs a shell command with the brisko under test first on PATH.
  support::ProcessResult Shell(const Words& command, const Words& env = {}) {
    std::string bin = std::filesystem::path(support::BriskoPath()).parent_path().string();
    support::ProcessOptions options;
    // No HISTFILE: bash would write its history on the hang-up that ends its
    // terminal, after the test, into the home that TearDown removes.
    options.argv = {"/usr/bin/env",
                    "-i",
                    "HOME=" + home_,
                    "HISTFILE=",
                    "PATH=" + bin + ":/usr/bin:/bin",
                    "TERM=xterm",
                    "XDG_CONFIG_HOME=" + home_ + "/config",
                    "XDG_DATA_HOME=" + home_ + "/data"};
    options.argv.insert(options.argv.end(), env.begin(), env.end());
    options.argv.insert(options.argv.end(), command.begin(), command.end());
    options.cwd = home_;
    options.timeout = std::chrono::seconds(20);
    return support::Run(options);
  }

  // Runs command with one more argument per case line; the command prints
  // each line's candidates, one a line (the first word counts), then
  // "--end--". Checks them against kCases.
  void ExpectCases(Words command, const Words& env = {}) {
    for (const Expected& e : kCases) command.push_back(e.line);
    support::ProcessResult result = Shell(command, env);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");

    std::vector<Words> got(1);
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
      if (line == "--end--") {
        got.emplace_back();
      } else if (!line.empty()) {
        got.back().push_back(line.substr(0, line.find_first_of(" \t")));
      }
    }
    got.pop_back();
    ASSERT_EQ(got.size(), std::size(kCases)) << result.out;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(kCases[i].line);
      Words want = kCases[i].candidates;
      std::sort(want.begin(), want.end());
      std::sort(got[i].begin(), got[i].end());
      EXPECT_EQ(got[i], want);
    }
  }
};

// Fills in what bash gives a completion function and calls the function the
// script registered.
const char kBash[] = R"(
[[ -n $WITH_BASH_COMPLETION ]] && source /usr/share/bash-completion/bash_completion
source <(brisko completion bash $NO_DESCRIPTIONS)
fn=$(complete -p brisko | sed -n 's/.*-F \([^ ]*\).*/\1/p')
for line in "$@"; do
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<< "$line"
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    COMPREPLY=()
    "$fn" brisko "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf '%s\n' "${COMPREPLY[@]}" --end--
done
)";

TEST_F(Shells, Bash) {
  for (const Words& env :
       {Words{}, Words{"WITH_BASH_COMPLETION=1"}, Words{"NO_DESCRIPTIONS=--no-descriptions"}}) {
    SCOPED_TRACE(env.empty() ? "plain" : env[0]);
    ExpectCases({"bash", "--norc", "--noprofile", "-c", kBash, "bash"}, env);
  }
}

TEST_F(Shells, BashListsDescriptionsButInsertsBareWords) {
  support::ProcessResult result =
      Shell({"bash", "--norc", "--noprofile", "-c", kBash, "bash", "brisko o", "brisko sta"});
  EXPECT_EQ(result.out,
            "off  (Power off daikin aircon)\n"
            "on   (Power on daikin aircon)\n"
            "--end--\n"
            "status\n"
            "--end--\n");
}

// Sets what zsh gives a completion function; compadd stands in for the
// builtin and prints what it was asked to offer.
const char kZsh[] = R"(
compdef() { }
compadd() {
    while (( $# )) && [[ $1 != -- ]]; do shift; done
    shift
    print -rl -- "$@"
}
source <(brisko completion zsh)
for line in "$@"; do
    words=(${(z)line})
    [[ $line == *' ' ]] && words+=('')
    CURRENT=${#words}
    _brisko
    print -r -- --end--
done
)";

TEST_F(Shells, Zsh) { ExpectCases({"zsh", "-f", "-c", kZsh, "zsh"}); }

// The real thing: an interactive shell on a pseudo-terminal completes each
// line on TAB; a key bound to a command then appends the line to line.txt,
// and Ctrl-U clears it for the next. $1 starts the shell, $2 loads the
// script and binds the key, the lines follow. Prints line.txt, a line
// "--screen--", then what the shell wrote on the terminal.
const char kOnATerminal[] = R"(
zmodload zsh/zpty || exit 2
zpty shell ${=1}
zpty -w shell "$2"
shift 2
integer i n=0
local screen chunk
for line in "$@"; do
    zpty -w -n shell "$line"$'\t\C-t'
    (( n++ ))
    for (( i = 0; i < 200; i++ )); do
        [[ -f line.txt && $(wc -l < line.txt) -ge $n ]] && break
        zpty -r -t shell chunk && screen+=$chunk
        sleep 0.05
    done
    zpty -w -n shell $'\C-u'
done
for (( i = 0; i < 100; i++ )); do
    zpty -r -t shell chunk || break
    screen+=$chunk
done
zpty -d shell
cat line.txt
print -r -- --screen--
print -r -- "$screen"
)";

const char kZshSetup[] =
    "autoload -U compinit && compinit -u -D && source <(brisko completion zsh); "
    "dump() { print -r -- \"$BUFFER\" >> line.txt }; zle -N dump; bindkey '^T' dump";
const char kBashSetup[] =
    "source <(brisko completion bash); "
    "bind -x '\"\\C-t\": printf \"%s\\n\" \"$READLINE_LINE\" >> line.txt'";

TEST_F(Shells, OnATerminal) {
  std::ofstream(std::filesystem::path(home_) / "unit.yaml") << "address: 10.0.0.1\n";
  Words lines = {
      "brisko st",
      "brisko on --te",
      // Readline's or zsh's own file completion, untroubled by the script.
      "brisko --config un",
      "brisko -c un",
      "brisko on --mode=2",
      "brisko on -m 4",
      "brisko on --swing h",
      "brisko on --demand 10",
      "brisko -a un",
  };
  const std::string completed =
      "brisko status \n"
      "brisko on --temperature \n"
      "brisko --config unit.yaml \n"
      "brisko -c unit.yaml \n"
      "brisko on --mode=2 \n"
      "brisko on -m 4 \n"
      "brisko on --swing horizontal \n"
      "brisko on --demand 100 \n"
      "brisko -a un\n"
      "--screen--\n";
  const std::pair<const char*, const char*> shells[] = {
      {"zsh -f -i", kZshSetup},
      {"bash --norc --noprofile -i", kBashSetup},
  };
  for (const auto& [shell, setup] : shells) {
    SCOPED_TRACE(shell);
    std::filesystem::remove(std::filesystem::path(home_) / "line.txt");
    Words command = {"zsh", "-f", "-c", kOnATerminal, "zsh", shell, setup};
    command.insert(command.end(), lines.begin(), lines.end());
    support::ProcessResult result = Shell(command);
    EXPECT_EQ(result.out.substr(0, completed.size()), completed) << result.out;
    // zsh's file completion once failed under options the script set.
    EXPECT_EQ(result.out.find("no matches found"), std::string::npos) << result.out;
  }
}

// fish answers "complete -C" with the candidates of a command line.
const char kFish[] = R"(
brisko completion fish | source
for line in $argv
    complete -C"$line"
    echo -- --end--
end
)";

TEST_F(Shells, Fish) { ExpectCases({"fish", "--no-config", "-c", kFish}); }

// fish puts the "--option=" back in front of what it offers for the value.
TEST_F(Shells, FishCompletesValuesAfterAnEqualsSign) {
  std::ofstream(std::filesystem::path(home_) / "unit.yaml") << "address: 10.0.0.1\n";
  support::ProcessResult result = Shell({"fish", "--no-config", "-c", kFish, "brisko --config=un",
                                         "brisko on --mode=", "brisko --address=un"});
  EXPECT_EQ(result.out,
            "--config=unit.yaml\n--end--\n"
            "--mode=0\tAuto\n--mode=2\tDehumidify\n--mode=3\tCool\n--mode=4\tHeat\n"
            "--mode=6\tFan\n--end--\n"
            "--end--\n");
}

}  // namespace
