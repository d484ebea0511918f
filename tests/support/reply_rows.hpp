#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/error.hpp"
#include "api/key_value/rows.hpp"

namespace support {

// The fields of one row of a reply body.
using Row = std::vector<std::string>;

// Every row of a body, as the unit library's row reader reads them; the
// library itself keeps only the first, so this is the tests' view of the rest.
inline daikin::Error ReadRows(std::string_view body, std::vector<Row>& out) {
  daikin::detail::RowReader reader(body);
  std::vector<Row> rows;
  Row row;
  auto add = [&row](std::string_view field) { row.emplace_back(field); };
  for (;;) {
    bool more = false;
    row.clear();
    if (auto err = reader.next(add, more)) return err;
    if (!more) break;
    rows.push_back(std::move(row));
  }
  out = std::move(rows);
  return {};
}

}  // namespace support
