#include "api/classic/reply.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <utility>

#include "pkg/text/quote.hpp"

namespace daikin::detail {
namespace {

constexpr std::string_view kBareQuote = "bare \" in non-quoted-field";
constexpr std::string_view kBadQuote = "extraneous or missing \" in quoted-field";

struct Line {
  std::string_view text;  // without its line end
  bool newline = false;
};

// Walks a body line by line, counting lines from 1 (empty ones included).
class LineReader {
 public:
  explicit LineReader(std::string_view body) : body_(body) {
    // A carriage return at the very end of the body is dropped.
    if (!body_.empty() && body_.back() == '\r') body_.remove_suffix(1);
  }

  bool Next(Line& line) {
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

  int number() const { return number_; }

 private:
  std::string_view body_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

Error parseError(int recordLine, int line, std::size_t column, std::string_view reason) {
  if (recordLine != line) {
    return Error::New(fmt::format("record on line {}; parse error on line {}, column {}: {}",
                                  recordLine, line, column, reason));
  }
  return Error::New(fmt::format("parse error on line {}, column {}: {}", line, column, reason));
}

// Reads the record that begins on `line`, handing each field to `onField`; a
// quoted field may draw further lines from `lines`. An unquoted field is a
// view into the body, so that the common reply is read without a copy.
template <class OnField>
Error readRecord(LineReader& lines, Line line, OnField& onField) {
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
  const int recordLine = lines.number();
  std::string_view rest = line.text;
  std::size_t column = 1;
  for (;;) {
    if (rest.empty() || rest.front() != '"') {
      std::size_t comma = rest.find(',');
      std::string_view field = rest.substr(0, comma);
      if (std::size_t quote = field.find('"'); quote != std::string_view::npos) {
        return parseError(recordLine, lines.number(), column + quote, kBareQuote);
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
        return parseError(recordLine, lines.number(), column - 1, kBadQuote);
      }
      // The field goes on over the line end.
      field.append(rest);
      column += rest.size();
      if (line.newline) {
        field += '\n';
        column += 1;
      }
      int lastLine = lines.number();
      if (!line.newline || !lines.Next(line)) {
        return parseError(recordLine, lastLine, column, kBadQuote);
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

// The records of a body one after another, each checked against the field
// count of the first.
class RecordReader {
 public:
  explicit RecordReader(std::string_view body) : lines_(body) {}

  // Hands the fields of the next record to `onField`; `more` is false at the
  // end of the body.
  // The number of fields of every record, once one has been read.
  std::size_t fieldsPerRecord() const { return fields_; }

  template <class OnField>
  Error Next(OnField&& onField, bool& more) {
    more = false;
    Line line;
    do {
      if (!lines_.Next(line)) return {};
    } while (line.text.empty());
    const int recordLine = lines_.number();
    std::size_t fields = 0;
    auto counted = [&](std::string_view field) {
      ++fields;
      onField(field);
    };
    if (auto err = readRecord(lines_, line, counted)) return err;
    if (fields_ == 0) fields_ = fields;
    if (fields != fields_) {
      return Error::New(fmt::format("record on line {}: wrong number of fields", recordLine));
    }
    more = true;
    return {};
  }

 private:
  LineReader lines_;
  std::size_t fields_ = 0;  // every record has at least one
};

std::string excerpt(const Record& record) {
  constexpr std::size_t kMax = 80;
  std::string text;
  for (std::size_t i = 0; i < record.size() && text.size() <= kMax; ++i) {
    if (i > 0) text += ',';
    text += record[i];
  }
  if (text.size() <= kMax) return text::Quote(text);
  text.resize(kMax);
  return text::Quote(text) + "...";
}

// Hands the fields of the first record to onField, for a body that has
// already been read without a fault.
template <class OnField>
void readFirstRecord(std::string_view body, OnField&& onField) {
  bool more = false;
  (void)RecordReader(body).Next(std::forward<OnField>(onField), more);
}

Record firstRecord(std::string_view body) {
  Record record;
  readFirstRecord(body, [&record](std::string_view field) { record.emplace_back(field); });
  return record;
}

}  // namespace

Error readRecords(std::string_view body, std::vector<Record>& out) {
  RecordReader reader(body);
  std::vector<Record> records;
  Record record;
  auto add = [&record](std::string_view field) { record.emplace_back(field); };
  bool more = false;
  for (;;) {
    record.clear();
    if (auto err = reader.Next(add, more)) return err;
    if (!more) break;
    records.push_back(std::move(record));
  }
  out = std::move(records);
  return {};
}

Error parseResponse(const http::Response& response, ReplyMap& out) {
  const std::string_view body = response.body;
  // The body's shape first, its faults, records and fields, so that no map
  // is built for a reply that is refused. Only the first record is kept: a
  // body of many short lines must not cost many times its size.
  RecordReader reader(body);
  std::size_t count = 0;
  for (;;) {
    bool more = false;
    if (auto err = reader.Next([](std::string_view) {}, more)) return err;
    if (!more) break;
    ++count;
  }
  if (count != 1) {
    return Error::New(fmt::format("Have {} rows of records, want just one", count));
  }
  const std::size_t fields = reader.fieldsPerRecord();
  if (fields > kMaxReplyFields) {
    return Error::New(fmt::format("not a unit reply, more than {} fields", kMaxReplyFields));
  }

  ReplyMap reply;
  reply.reserve(fields);
  auto addPair = [&reply](std::string_view field) {
    std::size_t eq = field.find('=');
    // An unquoted comma inside a value (a Wi-Fi name, say) leaves pieces
    // without a key; the pair before it keeps the first part.
    if (eq == std::string_view::npos) return;
    reply.insert_or_assign(std::string(field.substr(0, eq)), std::string(field.substr(eq + 1)));
  };
  readFirstRecord(body, addPair);
  if (reply.empty()) {
    return Error::New("not a unit reply, no key=value field in " + excerpt(firstRecord(body)));
  }
  out = std::move(reply);
  return {};
}

Error checkReplyStatus(std::string_view ret) {
  if (ret == "OK") return {};
  return Error::New(fmt::format("device returned error ret={}", ret));
}

}  // namespace daikin::detail
