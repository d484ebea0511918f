#include "api/key_value/rows.hpp"

#include <fmt/format.h>

namespace daikin::detail {

RowReader::LineReader::LineReader(std::string_view body) : body_(body) {
  // A carriage return at the very end of the body is dropped.
  if (!body_.empty() && body_.back() == '\r') body_.remove_suffix(1);
}

bool RowReader::LineReader::next(Line& line) {
  if (pos_ >= body_.size()) return false;
  std::size_t end = body_.find('\n', pos_);
  line.newline = end != std::string_view::npos;
  if (!line.newline) end = body_.size();
  line.text = body_.substr(pos_, end - pos_);
  // A carriage return goes with the line feed after it.
  if (line.newline && !line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
  pos_ = line.newline ? end + 1 : end;
  ++number_;
  return true;
}

Error RowReader::parseError(int rowLine, int line, std::size_t column, std::string_view reason) {
  if (rowLine != line) {
    return Error::New(fmt::format("record on line {}; parse error on line {}, column {}: {}",
                                  rowLine, line, column, reason));
  }
  return Error::New(fmt::format("parse error on line {}, column {}: {}", line, column, reason));
}

}  // namespace daikin::detail
