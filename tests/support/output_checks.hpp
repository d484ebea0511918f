#pragma once

#include <map>
#include <string>

// What a consumer of brisko's machine output checks it with: the JSON Schema
// of docs/ (through Debian's python3-jsonschema), promtool (Debian's
// prometheus package), and a reader of the exposition's samples.
namespace support {

// One line for each line of lines that is no JSON or breaks the schema;
// empty when every line is valid.
std::string SchemaProblems(const std::string& lines);

// promtool check metrics's complaints about the exposition, with its exit
// status; empty when it has none.
std::string PromtoolProblems(const std::string& exposition);

// The samples of an exposition: `name{labels}` as written, to its value.
std::map<std::string, double> Samples(const std::string& exposition);

}  // namespace support
