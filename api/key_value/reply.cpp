#include "api/key_value/reply.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <utility>

#include "api/key_value/rows.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::detail {
namespace {

// Hands the fields of the first row to onField, for a body that has already
// been read without a fault.
template <class OnField>
void readFirstRow(std::string_view body, OnField&& onField) {
  bool more = false;
  (void)RowReader(body).next(std::forward<OnField>(onField), more);
}

// The first row as it was written, quoted, cut after 80 bytes.
std::string excerpt(std::string_view body) {
  constexpr std::size_t kMax = 80;
  std::string text;
  bool first = true;
  readFirstRow(body, [&](std::string_view field) {
    if (text.size() > kMax) return;
    if (!first) text += ',';
    first = false;
    text += field;
  });
  if (text.size() <= kMax) return text::Quote(text);
  text.resize(kMax);
  return text::Quote(text) + "...";
}

}  // namespace

Error parseResponse(std::string_view body, ReplyMap& out) {
  // The body's shape first, its faults, rows and fields, so that no map is
  // built for a reply that is refused. Only the first row is kept: a body of
  // many short lines must not cost many times its size.
  RowReader reader(body);
  std::size_t count = 0;
  for (;;) {
    bool more = false;
    if (auto err = reader.next([](std::string_view) {}, more)) return err;
    if (!more) break;
    ++count;
  }
  if (count != 1) {
    return Error::New(fmt::format("Have {} rows of records, want just one", count));
  }
  const std::size_t fields = reader.fieldsPerRow();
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
  readFirstRow(body, addPair);
  if (reply.empty()) return Error::New("not a unit reply, no key=value field in " + excerpt(body));
  out = std::move(reply);
  return {};
}

Error checkReplyStatus(std::string_view ret) {
  if (ret == "OK") return {};
  return Error::New(fmt::format("device returned error ret={}", text::CutShort(ret)));
}

}  // namespace daikin::detail
