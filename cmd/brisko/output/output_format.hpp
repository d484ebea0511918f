#pragma once

// The formats --output names: what each is for, and the report that writes
// it. A new format is one more entry of the table.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/report.hpp"

struct OutputFormat {
  std::string_view name;  // as --output names it
  std::string_view help;  // what completion says of it
  // Whether on and off write it too: the Prometheus exposition is of
  // readings, and a switch has none.
  bool switches = true;
  // Whether the log's informative lines may go beside it on standard output:
  // people read them there, programs would read them as units.
  bool forPeople = false;
  // Whether status reads this year's energy for it, which the status block
  // does not show.
  bool thisYear = true;
  // The report of an action in this format.
  std::unique_ptr<Report> (*writer)(Action action) = nullptr;
};

// Every format, in the order help lists them; the first is the default.
std::span<const OutputFormat> OutputFormats();

// The format of that name; none for any other text.
const OutputFormat* OutputFormatNamed(std::string_view name);

// The names as a sentence lists them: "text, json or prometheus".
std::string OutputFormatNames();
