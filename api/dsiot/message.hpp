#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.hpp"

// The JSON messages of the units of the newer firmware, which take every
// request as one POST to /dsiot/multireq: a list of requests out, a list of
// answers back, each answer a tree of named properties.
namespace daikin::dsiot {

inline constexpr std::string_view kMultiReqPath = "/dsiot/multireq";
inline constexpr std::string_view kContentType = "application/json";

// What a reply may hold before it is refused as no unit's: a real one is a
// few hundred properties at most ten levels down. The depth counts the
// objects and lists open at once.
inline constexpr std::size_t kMaxBodyBytes = 1 << 20;
inline constexpr int kMaxDepth = 32;
inline constexpr std::size_t kMaxValues = 50000;
inline constexpr std::size_t kMaxNameBytes = 64;

// The value of one property ("pv"), by its JSON type.
struct Value {
  enum class Kind { kNull, kText, kInteger, kIntegers, kOther };
  Kind kind = Kind::kNull;
  std::string text;
  std::int64_t integer = 0;
  std::vector<std::int64_t> integers;

  friend bool operator==(const Value&, const Value&) = default;
};

// One answer: the path it is from ("fr"), its result code ("rsc") and the
// values of the properties of its tree that the reader was asked for, each
// by the names on the way down from the tree's root, the root's own left
// out, joined with "/" ("e_1002/e_3001/p_01"). Where two properties have
// one such name, the first is kept.
struct Answer {
  std::string from;
  std::int64_t rsc = 0;
  std::map<std::string, Value, std::less<>> values;

  const Value* Find(std::string_view name) const;
};

// A property to write: its name below the tree's root, as in Answer, and its
// value text.
struct Setting {
  std::string name;
  std::string value;
};

// Whether a result code says the request was carried out: 2000 for a read
// and 2004 for a write, as units send them.
inline bool Succeeded(std::int64_t rsc) { return rsc >= 2000 && rsc < 3000; }

// The body that reads each path (op 2).
std::string readRequest(std::span<const std::string_view> paths);

// The body that writes the settings into the tree named `root` at `to`
// (op 3), in a tree of the same shape holding only those properties.
std::string writeRequest(std::string_view to, std::string_view root,
                         std::span<const Setting> settings);

// Reads a reply body into its answers, keeping the values of the properties
// named in `leaves` (as Answer names them) and no others. Fails, naming
// what is wrong, on a body that is no JSON, holds no "responses" list, has
// a result code that is no whole number, or passes the bounds above, and
// stops reading at the first bound passed; answers and properties of
// another shape than a unit's are skipped. The work is linear in the body.
Error parseReply(std::string_view body, std::span<const std::string> leaves,
                 std::vector<Answer>& out);

// The answer from `path`, its query ("?filter=...") left out, or nullptr.
const Answer* findAnswer(const std::vector<Answer>& answers, std::string_view path);

namespace detail {

// parseReply, counting its steps: each JSON value and key read, and each
// property looked at.
Error parseReply(std::string_view body, std::span<const std::string> leaves,
                 std::vector<Answer>& out, std::size_t& steps);

}  // namespace detail

}  // namespace daikin::dsiot
