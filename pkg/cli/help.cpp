/*
 * Builds help and usage as plain strings whose columns are lined up by display width rather than
 * bytes. HelpText puts the description above UsageText, which joins the use line, the command list
 * and one OptionTable each for own and inherited options. UsageText starts each later section with
 * the blank line before it, so a section left out leaves no gap.
 */
#include "pkg/cli/help.hpp"

#include <algorithm>
#include <string_view>

#include "pkg/cli/option_set.hpp"
#include "pkg/text/quote.hpp"

namespace cli::detail {
namespace {

constexpr size_t kMinNameWidth = 11;
constexpr size_t kUsageGap = 3;

// Columns taken on a terminal: UTF-8 continuation bytes take none.
size_t Width(std::string_view s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Text already as wide as width gets no padding; the test also keeps the unsigned subtraction from
// wrapping.
void PadTo(std::string& out, std::string_view s, size_t width) {
  out += s;
  if (Width(s) < width) out.append(width - Width(s), ' ');
}

std::string_view TrimTrailingSpace(std::string_view s) {
  size_t end = s.find_last_not_of(" \t\n\r\f\v");
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string UseLine(const Command& command) {
  if (command.parent == nullptr) return command.use;
  return command.parent->Path() + " " + command.use;
}

std::string CommandList(const Command& command) {
  size_t width = kMinNameWidth;
  // Hidden children are measured too, so a long hidden name widens the column of the listed ones.
  for (const Command& child : command.children) width = std::max(width, Width(child.Name()));

  std::vector<const Command*> listed;
  for (const Command& child : command.children) {
    if (child.Listed()) listed.push_back(&child);
  }
  std::sort(listed.begin(), listed.end(),
            [](const Command* a, const Command* b) { return a->Name() < b->Name(); });

  std::string out = "Available Commands:";
  for (const Command* child : listed) {
    out += "\n  ";
    PadTo(out, child->Name(), width);
    out += " " + child->summary;
  }
  return out;
}

// Six spaces stand in for "  -x, ", so long names line up whether or not an option has a letter.
std::string LeftPart(const Option& option) {
  std::string left =
      option.shorthand == '\0' ? "      " : std::string("  -") + option.shorthand + ", ";
  left += "--" + option.name;
  if (option.kind == OptionKind::kText) {
    left += " " + (option.value_name.empty() ? std::string("string") : option.value_name);
  }
  return left;
}

}  // namespace

std::string OptionTable(const std::vector<Option>& options) {
  size_t column = 0;
  // With "  -h, --help" (12 columns) and "  -o, --output string" (21), column ends up as 24, so
  // the first gets 12 spaces and the second 3.
  for (const Option& option : options) column = std::max(column, Width(LeftPart(option)));
  column += kUsageGap;

  std::string out;
  for (const Option& option : options) {
    if (!out.empty()) out += '\n';
    PadTo(out, LeftPart(option), column);
    // A usage of several lines goes on at the help column.
    for (size_t at = 0;;) {
      size_t end = option.usage.find('\n', at);
      // On the last line end is npos; the oversized count is then cut at the end of the usage.
      out.append(option.usage, at, end - at);
      if (end == std::string::npos) break;
      out += '\n';
      out.append(column, ' ');
      at = end + 1;
    }
    if (option.kind == OptionKind::kText && !option.default_text.empty()) {
      out += " (default " + text::Quote(option.default_text) + ")";
    }
  }
  return out;
}

std::string UsageText(const Command& command) {
  OptionSet options = CommandOptions(command, nullptr, nullptr);
  bool listed = command.HasListedChildren();

  std::string out = "Usage:";
  // A command without a handler gets no use line of its own, just the "[command]" form if it has
  // listed children.
  if (command.run) {
    out += "\n  " + UseLine(command);
    if (command.flags_in_use_line && !options.Empty()) out += " [flags]";
  }
  if (listed) out += "\n  " + command.Path() + " [command]";
  if (listed) out += "\n\n" + CommandList(command);
  if (!options.own.empty()) out += "\n\nFlags:\n" + OptionTable(options.own);
  if (!options.inherited.empty()) out += "\n\nGlobal Flags:\n" + OptionTable(options.inherited);
  if (listed) {
    out +=
        "\n\nUse \"" + command.Path() + " [command] --help\" for more information about a command.";
  }
  out += '\n';
  return out;
}

std::string HelpText(const Command& command) {
  std::string out(
      TrimTrailingSpace(command.description.empty() ? command.summary : command.description));
  if (!out.empty()) out += "\n\n";
  // A command with neither handler nor children is shown as text alone, without a usage part.
  if (command.run || !command.children.empty()) out += UsageText(command);
  std::string_view epilogue = TrimTrailingSpace(command.epilogue);
  // Appended piece by piece: "\n" + std::string(...) trips g++ 12's -Wrestrict at -O3.
  if (!epilogue.empty()) {
    out += '\n';
    out += epilogue;
    out += '\n';
  }
  return out;
}

}  // namespace cli::detail
