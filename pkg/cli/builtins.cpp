#include "pkg/cli/builtins.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "pkg/cli/complete.hpp"
#include "pkg/cli/find.hpp"
#include "pkg/cli/help.hpp"
#include "pkg/cli/scripts.hpp"

namespace cli::detail {
namespace {

bool HasChild(const Command& command, std::string_view name) {
  return std::any_of(command.children.begin(), command.children.end(),
                     [&](const Command& child) { return child.HasName(name); });
}

Command HelpCommand(const std::string& program, std::ostream& out) {
  return Command{
      .use = "help [command]",
      .summary = "Help about any command",
      .description = "Help provides help for any command in the application.\nSimply type " +
                     program + " help [path to command] for full details.",
      .run =
          [&out](const Command& self, const std::vector<std::string>& words) {
            out << HelpText(*FindCommand(self.Root(), words).command);
            return 0;
          },
  };
}

struct ShellInfo {
  Shell shell;
  const char* name;
  const char* how_to_load;  // @P@ stands for the program's name
};

constexpr std::array<ShellInfo, 4> kShells = {{
    {Shell::kBash, "bash",
     "To load completions into the current shell:\n\n"
     "\tsource <(@P@ completion bash)\n\n"
     "To load them into every new shell, add that line to ~/.bashrc, or save the\n"
     "script where the bash-completion package looks for it:\n\n"
     "\t@P@ completion bash > ~/.local/share/bash-completion/completions/@P@\n"},
    {Shell::kZsh, "zsh",
     "Completion must be enabled in zsh (autoload -U compinit && compinit).\n\n"
     "To load completions into the current shell:\n\n"
     "\tsource <(@P@ completion zsh)\n\n"
     "To load them into every new shell, save the script as _@P@ in a directory\n"
     "of $fpath, for example:\n\n"
     "\t@P@ completion zsh > \"${fpath[1]}/_@P@\"\n"},
    {Shell::kFish, "fish",
     "To load completions into the current shell:\n\n"
     "\t@P@ completion fish | source\n\n"
     "To load them into every new shell:\n\n"
     "\t@P@ completion fish > ~/.config/fish/completions/@P@.fish\n"},
    {Shell::kPowerShell, "powershell",
     "To load completions into the current shell:\n\n"
     "\t@P@ completion powershell | Out-String | Invoke-Expression\n\n"
     "To load them into every new shell, add that line to your PowerShell\n"
     "profile ($PROFILE).\n"},
}};

// Copied piece by piece between the marks: brisko builds these texts at
// every start, for whichever command it then runs.
std::string WithProgram(std::string_view text, const std::string& program) {
  constexpr std::string_view kMark = "@P@";
  std::string out;
  for (size_t at = 0;;) {
    size_t mark = text.find(kMark, at);
    out.append(text.substr(at, mark - at));
    if (mark == std::string_view::npos) return out;
    out += program;
    at = mark + kMark.size();
  }
}

Command ShellCommand(const ShellInfo& info, const std::string& program, std::ostream& out,
                     BuiltinState& state) {
  std::string summary = std::string("Generate the autocompletion script for ") + info.name;
  Shell shell = info.shell;
  return Command{
      .use = info.name,
      .summary = summary,
      .description = summary + ".\n\n" + WithProgram(info.how_to_load, program),
      .args = NoArgs(),
      .run =
          [&out, &state, shell, program](const Command&, const std::vector<std::string>&) {
            const char* request = state.no_descriptions ? kRequestNoDescName : kRequestName;
            out << CompletionScript(shell, program, request);
            return 0;
          },
      .options = {BoolOption("no-descriptions", '\0', "disable completion descriptions",
                             &state.no_descriptions)},
      .flags_in_use_line = false,
  };
}

Command CompletionCommand(const std::string& program, std::ostream& out, BuiltinState& state) {
  Command completion{
      .use = "completion",
      .summary = "Generate the autocompletion script for the specified shell",
      .description = "Generate the autocompletion script for " + program +
                     " for the specified shell.\n"
                     "See each sub-command's help for details on how to use the generated "
                     "script.\n",
  };
  for (const ShellInfo& info : kShells) {
    completion.children.push_back(ShellCommand(info, program, out, state));
  }
  return completion;
}

Command RequestCommand(bool descriptions, std::ostream& out) {
  return Command{
      .use = std::string(kRequestName) + " [command-line words]",
      .summary = "Offer the shell the words that may complete a command line",
      .run =
          [&out, descriptions](const Command& self, const std::vector<std::string>& words) {
            out << FormatChoices(CompletionChoices(self.Root(), words), descriptions);
            return 0;
          },
      .aliases = {kRequestNoDescName},
      .hidden = true,
      // The words are the command line being completed, not options for this.
      .raw_words = true,
  };
}

}  // namespace

void AddBuiltins(Command& root, const std::vector<std::string>& words, std::ostream& out,
                 BuiltinState& state) {
  std::string program(root.Name());
  if (!HasChild(root, "help")) root.children.push_back(HelpCommand(program, out));
  if (!HasChild(root, "completion")) {
    root.children.push_back(CompletionCommand(program, out, state));
  }
  if (!words.empty() && (words[0] == kRequestName || words[0] == kRequestNoDescName) &&
      !HasChild(root, words[0])) {
    root.children.push_back(RequestCommand(words[0] == kRequestName, out));
  }
}

}  // namespace cli::detail
