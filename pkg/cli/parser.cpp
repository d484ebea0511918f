/*
 * Splits a command's words into option values, stored through each option's target or take as they
 * are met, and plain words, returned in order. ParseOptions sends each option word to ParseLong or
 * ParseShort, which both deliver through SetValue and move the shared index when they use up the
 * next word. The first error stops the parse, and values stored before it remain.
 */
#include "pkg/cli/parser.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "pkg/cli/find.hpp"
#include "pkg/text/quote.hpp"

namespace cli::detail {
namespace {

using brisko::Error;

// The texts a switch accepts after "=".
std::optional<bool> ParseBool(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kFalse = {"0",     "f",     "F",
                                                             "FALSE", "false", "False"};
  if (std::find(kTrue.begin(), kTrue.end(), value) != kTrue.end()) return true;
  if (std::find(kFalse.begin(), kFalse.end(), value) != kFalse.end()) return false;
  return std::nullopt;
}

std::string DisplayName(const Option& option) {
  if (option.shorthand == '\0') return "--" + option.name;
  return fmt::format("-{}, --{}", option.shorthand, option.name);
}

// Every refused value reads the same, whichever option refused it.
Error InvalidArgument(const Option& option, std::string_view value, std::string_view reason) {
  return Error::New(fmt::format("invalid argument {} for {} flag: {}", text::Quote(value),
                                text::Quote(DisplayName(option)), reason));
}

// take, when set, receives the value and text is left alone. A null target drops the value, though
// a switch's text is still checked.
Error SetValue(const Option& option, std::string_view value) {
  if (option.kind == OptionKind::kText) {
    if (option.take) {
      Error refused = option.take(value);
      if (!refused) return Error();
      // shown alters just the message: take has already seen the value as given.
      return InvalidArgument(option, option.shown ? option.shown(value) : std::string(value),
                             refused.Message());
    }
    if (option.text != nullptr) *option.text = value;
    return Error();
  }
  std::optional<bool> on = ParseBool(value);
  if (!on) return InvalidArgument(option, value, "expected true or false");
  if (option.flag != nullptr) *option.flag = *on;
  return Error();
}

// words[i] starts with "--"; i moves past a value taken from the next word.
Error ParseLong(const OptionSet& options, const std::vector<std::string>& words, size_t& i) {
  const std::string& word = words[i];
  std::string_view body = std::string_view(word).substr(2);
  // Refuses words such as "---x" and "--=x" before any lookup.
  if (body.empty() || body[0] == '-' || body[0] == '=') {
    return Error::New("bad flag syntax: " + word);
  }
  size_t equals = body.find('=');
  std::string_view name = body.substr(0, equals);
  const Option* option = options.FindLong(name);
  if (option == nullptr) return Error::New(fmt::format("unknown flag: --{}", name));
  // "--name=" gives an empty value, which is not the same as a missing one.
  if (equals != std::string_view::npos) return SetValue(*option, body.substr(equals + 1));
  if (option->kind == OptionKind::kBool) return SetValue(*option, "true");
  // The next word is taken whatever it looks like, so in "--name -- x" the value is "--".
  if (i + 1 < words.size()) return SetValue(*option, words[++i]);
  return Error::New(fmt::format("flag needs an argument: --{}", name));
}

// words[i] is "-" and one or more letters; i moves past a value taken from
// the next word.
Error ParseShort(const OptionSet& options, const std::vector<std::string>& words, size_t& i) {
  std::string_view letters = std::string_view(words[i]).substr(1);
  // With v a switch and o a text option, "-vofile" sets v, then gives o the value "file"; "-vo
  // file" does the same through the next word.
  for (size_t at = 0; at < letters.size(); ++at) {
    std::string_view rest = letters.substr(at);
    const Option* option = options.FindShort(rest[0]);
    if (option == nullptr) {
      return Error::New(
          fmt::format("unknown shorthand flag: {} in -{}", text::QuoteChar(rest[0]), rest));
    }
    // Tested before the kind, so a switch can be turned off with "-v=false".
    if (rest.size() > 1 && rest[1] == '=') return SetValue(*option, rest.substr(2));
    if (option->kind == OptionKind::kBool) {
      if (Error err = SetValue(*option, "true")) return err;
      continue;
    }
    if (rest.size() > 1) return SetValue(*option, rest.substr(1));
    if (i + 1 < words.size()) return SetValue(*option, words[++i]);
    return Error::New(
        fmt::format("flag needs an argument: {} in -{}", text::QuoteChar(rest[0]), rest));
  }
  return Error();
}

}  // namespace

Parsed ParseOptions(const OptionSet& options, const std::vector<std::string>& words) {
  Parsed parsed;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      // The "--" itself is dropped, and what follows is plain even if it starts with a dash.
      parsed.words.insert(parsed.words.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          words.end());
      break;
    }
    if (!IsOptionWord(word)) {
      parsed.words.push_back(word);
      continue;
    }
    // i goes by reference: after "--name x" it rests on "x", and the loop's ++i moves past it.
    parsed.error = word[1] == '-' ? ParseLong(options, words, i) : ParseShort(options, words, i);
    if (parsed.error) break;
  }
  return parsed;
}

}  // namespace cli::detail
