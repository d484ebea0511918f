#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "api/error.hpp"
#include "api/values/numbers.hpp"

namespace daikin {

// One code of a setting, with its name.
template <class Code>
struct CodeName {
  Code code;
  std::string word;
  // A further code of a word that another code has, shown with its code
  // ("Auto (7)" beside "Auto"): units send it, a user asks for the other.
  bool variant = false;

  // The display name: the word, and a variant's code after it.
  std::string Name() const { return variant ? fmt::format("{} ({})", word, code) : word; }
};

// A name table: each code a setting takes, with its name, in the order in
// which lists of them (help, completion) show them. A handful of codes
// each: a lookup walks them.
template <class Code>
class CodeNames {
 public:
  CodeNames(std::initializer_list<CodeName<Code>> names) : names_(names) {}

  // The entry of a code; null for a code outside the table.
  const CodeName<Code>* find(const Code& code) const {
    for (const CodeName<Code>& name : names_) {
      if (name.code == code) return &name;
    }
    return nullptr;
  }
  bool contains(const Code& code) const { return find(code) != nullptr; }

  auto begin() const { return names_.begin(); }
  auto end() const { return names_.end(); }

 private:
  std::vector<CodeName<Code>> names_;
};

// How the text of a code is read.
enum class CodeText {
  kInteger,  // any integer text whose number is in the table ("03" is 3)
  kExact,    // exactly a code of the table as it is written ("01" is no 1)
};

// One of a unit's coded settings (power, mode, fan rate, louvre): the code
// the unit sent, shown by its name and written back under its query key.
// Codes says what is particular to one setting:
//   Code     the type of a code: a number, or the text itself
//   names()  its name table
//   kText    how a text is read (kInteger only where Code is a number)
//   kWord    how refusals name it ("unknown mode value: 5")
//   kType    how the display names a code outside the table
//            ("Unknown Mode [5]")
//   kKey     its query key ("mode=3")
// Each setting's own type adds its decoder, under the name that says whether
// the tool may call it (Decode) or only the records do (decode).
template <class Codes>
struct CodedValue {
  using Code = typename Codes::Code;

  Code value{};

  std::string String() const {
    if (const auto* named = Codes::names().find(value)) return named->Name();
    return fmt::format("Unknown {} [{}]", Codes::kType, value);
  }

  std::string setUrlValues() const { return fmt::format("{}={}", Codes::kKey, value); }

 protected:
  // Stores the code that the text names; refuses any other text, and then
  // stores nothing.
  Error read(std::string_view text) {
    if constexpr (Codes::kText == CodeText::kInteger) {
      static_assert(std::is_same_v<Code, std::int64_t>, "only numbers are read as integers");
      Code code = 0;
      if (auto err = detail::readInteger(text, code)) {
        return Error::New(fmt::format("invalid {} value: {} (err={})", Codes::kWord, text, err));
      }
      if (!Codes::names().contains(code)) return unknown(text);
      value = code;
    } else {
      const auto& names = Codes::names();
      auto named = std::find_if(names.begin(), names.end(),
                                [text](const auto& entry) { return writtenAs(entry.code, text); });
      if (named == names.end()) return unknown(text);
      value = named->code;
    }
    return {};
  }

 private:
  static Error unknown(std::string_view text) {
    return Error::New(fmt::format("unknown {} value: {}", Codes::kWord, text));
  }

  static bool writtenAs(const Code& code, std::string_view text) {
    if constexpr (std::is_same_v<Code, std::string>) {
      return code == text;
    } else {
      char digits[20];  // "-9223372036854775808", the longest
      auto written = std::to_chars(std::begin(digits), std::end(digits), code);
      return std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)) == text;
    }
  }
};

}  // namespace daikin
