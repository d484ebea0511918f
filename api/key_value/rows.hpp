#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin::detail {

// Reads a body as rows of comma-separated fields with double-quote quoting,
// one row after another, each checked against the field count of the first.
// Empty lines are no rows; a failure names the line and column of the fault.
// Its messages call a row a record, as they always have: scripts match them.
class RowReader {
 public:
  explicit RowReader(std::string_view body) : lines_(body) {}

  // Hands each field of the next row to onField, as a view that lasts as
  // long as the call; `more` is false at the end of the body.
  template <class OnField>
  Error next(OnField&& onField, bool& more);

  // The number of fields of every row, once one has been read.
  std::size_t fieldsPerRow() const { return fields_; }

 private:
  struct Line {
    std::string_view text;  // without its line end
    bool newline = false;
  };

  // Walks a body line by line, counting lines from 1 (empty ones included).
  class LineReader {
   public:
    explicit LineReader(std::string_view body);
    bool next(Line& line);
    int number() const { return number_; }

   private:
    std::string_view body_;
    std::size_t pos_ = 0;
    int number_ = 0;
  };

  template <class OnField>
  static Error readRow(LineReader& lines, Line line, OnField& onField);
  static Error parseError(int rowLine, int line, std::size_t column, std::string_view reason);

  static constexpr std::string_view kBareQuote = "bare \" in non-quoted-field";
  static constexpr std::string_view kBadQuote = "extraneous or missing \" in quoted-field";

  LineReader lines_;
  std::size_t fields_ = 0;  // every row has at least one
};

template <class OnField>
Error RowReader::next(OnField&& onField, bool& more) {
  more = false;
  Line line;
  do {
    if (!lines_.next(line)) return {};
  } while (line.text.empty());
  const int rowLine = lines_.number();
  std::size_t fields = 0;
  auto counted = [&](std::string_view field) {
    ++fields;
    onField(field);
  };
  if (auto err = readRow(lines_, line, counted)) return err;
  if (fields_ == 0) fields_ = fields;
  if (fields != fields_) {
    return Error::New(fmt::format("record on line {}: wrong number of fields", rowLine));
  }
  more = true;
  return {};
}

// Reads the row that begins on `line`, handing each field to `onField`; a
// quoted field may draw further lines from `lines`. An unquoted field is a
// view into the body, so that the common reply is read without a copy.
template <class OnField>
Error RowReader::readRow(LineReader& lines, Line line, OnField& onField) {
  // Most replies hold no double quote at all: their fields are then the
  // pieces between commas, none of which can be refused.
  if (line.text.find('"') == std::string_view::npos) {
    for (std::string_view rest = line.text;;) {
      std::size_t comma = rest.find(',');
      onField(rest.substr(0, comma));
      if (comma == std::string_view::npos) return {};
      rest.remove_prefix(comma + 1);
    }
  }
  const int rowLine = lines.number();
  std::string_view rest = line.text;
  std::size_t column = 1;
  for (;;) {
    if (rest.empty() || rest.front() != '"') {
      std::size_t comma = rest.find(',');
      std::string_view field = rest.substr(0, comma);
      if (std::size_t quote = field.find('"'); quote != std::string_view::npos) {
        return parseError(rowLine, lines.number(), column + quote, kBareQuote);
      }
      onField(field);
      if (comma == std::string_view::npos) return {};
      rest.remove_prefix(comma + 1);
      column += comma + 1;
      continue;
    }

    std::string field;
    rest.remove_prefix(1);
    column += 1;
    for (;;) {
      std::size_t quote = rest.find('"');
      if (quote != std::string_view::npos) {
        field.append(rest.substr(0, quote));
        rest.remove_prefix(quote + 1);
        column += quote + 1;
        if (!rest.empty() && rest.front() == '"') {
          field += '"';
          rest.remove_prefix(1);
          column += 1;
          continue;
        }
        if (rest.empty() || rest.front() == ',') break;
        return parseError(rowLine, lines.number(), column - 1, kBadQuote);
      }
      // The field goes on over the line end.
      field.append(rest);
      column += rest.size();
      if (line.newline) {
        field += '\n';
        column += 1;
      }
      int lastLine = lines.number();
      if (!line.newline || !lines.next(line)) {
        return parseError(rowLine, lastLine, column, kBadQuote);
      }
      rest = line.text;
      column = 1;
    }
    onField(std::string_view(field));
    if (rest.empty()) return {};
    rest.remove_prefix(1);  // the comma
    column += 1;
  }
}

}  // namespace daikin::detail
