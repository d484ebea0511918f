#include "api/dsiot/message.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "pkg/text/quote.hpp"

namespace daikin::dsiot {
namespace {

using json = nlohmann::json;
// Requests keep their keys in the order the units' own apps send them.
using ordered_json = nlohmann::ordered_json;

std::string dump(const ordered_json& body) {
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The library's words for a syntax error, without its tag and without the
// text it read last, which may be long and hold any byte; a token it quotes
// ("number overflow parsing '999...'", a megabyte long) is cut short.
std::string syntaxError(const json::exception& e) {
  std::string_view text = e.what();
  if (auto tag = text.find("] "); text.starts_with("[json.exception.") && tag != text.npos) {
    text.remove_prefix(tag + 2);
  }
  text = text.substr(0, text.find("; last read:"));
  // The library's own words are short; only a token it quoted is long.
  constexpr std::size_t kLongest = 160;
  auto quote = text.find('\'');
  if (text.size() <= kLongest || quote == text.npos) return std::string(text);
  std::string_view quoted = text.substr(quote + 1);
  if (quoted.ends_with('\'')) quoted.remove_suffix(1);
  return std::string(text.substr(0, quote + 1)) + text::CutShort(quoted) + "'";
}

// Reads the whole reply once without keeping anything, and stops at the
// first bound passed: no bound costs more than reading up to it, and the
// tree built afterwards is within all of them. The DOM parser's callback
// form would do both at once, but rescans a parent after each child it
// keeps, which made 1 MiB of "{}" cost seconds.
class BoundsCheck {
 public:
  std::size_t steps = 0;
  Error bound;
  std::string syntax;

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t, const std::string&) { return value(); }
  bool string(std::string&) { return value(); }
  bool binary(json::binary_t&) { return value(); }
  bool start_object(std::size_t) { return open(); }
  bool start_array(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string&) {
    ++steps;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& e) {
    syntax = syntaxError(e);
    return false;
  }

 private:
  bool value() {
    ++steps;
    if (++values_ <= kMaxValues) return true;
    bound = Error::New(fmt::format("JSON reply of more than {} values", kMaxValues));
    return false;
  }
  bool open() {
    if (!value()) return false;
    if (++depth_ <= kMaxDepth) return true;
    bound = Error::New(fmt::format("JSON reply nested deeper than {} levels", kMaxDepth));
    return false;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t values_ = 0;
  int depth_ = 0;
};

bool wholeNumber(const json& number, std::int64_t& out) {
  if (number.is_number_unsigned()) {
    auto u = number.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (!number.is_number_integer()) return false;
  out = number.get<std::int64_t>();
  return true;
}

Value valueOf(const json& pv) {
  Value value;
  if (pv.is_null()) return value;
  if (pv.is_string()) {
    value.kind = Value::Kind::kText;
    value.text = pv.get_ref<const std::string&>();
    return value;
  }
  value.kind = Value::Kind::kOther;
  if (pv.is_number()) {
    if (wholeNumber(pv, value.integer)) value.kind = Value::Kind::kInteger;
    return value;
  }
  if (pv.is_array()) {
    for (const json& element : pv) {
      std::int64_t number = 0;
      if (!wholeNumber(element, number)) {
        value.integers.clear();
        return value;
      }
      value.integers.push_back(number);
    }
    value.kind = Value::Kind::kIntegers;
  }
  return value;
}

// Walks an answer's tree and keeps the values of the leaves asked for. A
// path is built only while some leaf asked for lies below it, so that the
// work per property stays within the length of the names asked for,
// however deep and long the names of a reply.
class Collector {
 public:
  Collector(std::span<const std::string> leaves, Answer& answer, std::size_t& steps)
      : leaves_(leaves), answer_(answer), steps_(steps) {}

  // Adds the values of the properties in a node's "pch", whose path is
  // `prefix` ("e_1002/"), or nullopt where no leaf asked for lies below.
  // Nodes that are no property (no "pn" text) are skipped.
  Error children(const json& pch, const std::optional<std::string>& prefix) {
    for (const json& child : pch) {
      if (auto err = property(child, prefix)) return err;
    }
    return {};
  }

 private:
  Error property(const json& node, const std::optional<std::string>& prefix) {
    ++steps_;
    if (!node.is_object()) return {};
    auto pn = node.find("pn");
    if (pn == node.end() || !pn->is_string()) return {};
    const auto& name = pn->get_ref<const std::string&>();
    if (name.size() > kMaxNameBytes) {
      return Error::New(fmt::format("JSON unit reply: a property name longer than {} bytes in {}",
                                    kMaxNameBytes, text::CutShort(answer_.from)));
    }
    std::optional<std::string> path;
    if (prefix) path = *prefix + name;
    if (auto pch = node.find("pch"); pch != node.end() && pch->is_array()) {
      if (path) *path += '/';
      if (path && !askedBelow(*path)) path.reset();
      return children(*pch, path);
    }
    if (path && asked(*path)) {
      auto pv = node.find("pv");
      answer_.values.try_emplace(std::move(*path), pv == node.end() ? Value{} : valueOf(*pv));
    }
    return {};
  }

  bool asked(std::string_view path) const {
    return std::find(leaves_.begin(), leaves_.end(), path) != leaves_.end();
  }
  bool askedBelow(std::string_view prefix) const {
    return std::any_of(leaves_.begin(), leaves_.end(),
                       [&](const std::string& leaf) { return leaf.starts_with(prefix); });
  }

  std::span<const std::string> leaves_;
  Answer& answer_;
  std::size_t& steps_;
};

// Units send whole numbers; one sent as text or with a point is no unit's.
Error resultCode(const json& response, const std::string& from, std::int64_t& out) {
  auto rsc = response.find("rsc");
  if (rsc == response.end() || wholeNumber(*rsc, out)) return {};
  return Error::New(fmt::format("JSON unit reply: rsc from {} is no whole number: {}",
                                text::CutShort(from), text::CutShort(rsc->dump())));
}

Error readAnswers(const json& root, std::span<const std::string> leaves, std::vector<Answer>& out,
                  std::size_t& steps) {
  const json* responses = nullptr;
  if (root.is_object()) {
    if (auto found = root.find("responses"); found != root.end()) responses = &*found;
  }
  if (responses == nullptr || !responses->is_array()) {
    return Error::New("not a JSON unit reply: no \"responses\" list");
  }
  std::vector<Answer> answers;
  for (const json& response : *responses) {
    ++steps;
    if (!response.is_object()) continue;
    auto fr = response.find("fr");
    if (fr == response.end() || !fr->is_string()) continue;
    Answer answer;
    answer.from = fr->get<std::string>();
    if (auto err = resultCode(response, answer.from, answer.rsc)) return err;
    auto pc = response.find("pc");
    if (pc != response.end() && pc->is_object()) {
      if (auto pch = pc->find("pch"); pch != pc->end() && pch->is_array()) {
        Collector collector(leaves, answer, steps);
        if (auto err = collector.children(*pch, std::string())) return err;
      }
    }
    answers.push_back(std::move(answer));
  }
  out = std::move(answers);
  return {};
}

Error parseBounded(std::string_view body, std::span<const std::string> leaves,
                   std::vector<Answer>& out, std::size_t& steps) {
  BoundsCheck check;
  bool whole = json::sax_parse(body.begin(), body.end(), &check);
  steps += check.steps;
  // A bound passed is the first fault, whatever follows it.
  if (check.bound) return check.bound;
  if (!whole) return Error::New("not a JSON reply: " + check.syntax);
  return readAnswers(json::parse(body.begin(), body.end()), leaves, out, steps);
}

}  // namespace

const Value* Answer::Find(std::string_view name) const {
  auto found = values.find(name);
  return found == values.end() ? nullptr : &found->second;
}

std::string readRequest(std::span<const std::string_view> paths) {
  ordered_json requests = ordered_json::array();
  for (std::string_view path : paths) requests.push_back({{"op", 2}, {"to", std::string(path)}});
  return dump({{"requests", std::move(requests)}});
}

std::string writeRequest(std::string_view to, std::string_view root,
                         std::span<const Setting> settings) {
  ordered_json tree = {{"pn", std::string(root)}, {"pch", ordered_json::array()}};
  for (const Setting& setting : settings) {
    ordered_json* node = &tree;
    std::string_view rest = setting.name;
    for (auto slash = rest.find('/'); slash != rest.npos; slash = rest.find('/')) {
      std::string_view name = rest.substr(0, slash);
      rest.remove_prefix(slash + 1);
      ordered_json& children = (*node)["pch"];
      auto same = std::find_if(children.begin(), children.end(), [&](const ordered_json& c) {
        auto pn = c.find("pn");
        return pn != c.end() && *pn == std::string(name);
      });
      if (same == children.end()) {
        children.push_back({{"pn", std::string(name)}, {"pch", ordered_json::array()}});
        same = children.end() - 1;
      }
      node = &*same;
    }
    (*node)["pch"].push_back({{"pn", std::string(rest)}, {"pv", setting.value}});
  }
  ordered_json request = {{"op", 3}, {"pc", std::move(tree)}, {"to", std::string(to)}};
  return dump({{"requests", ordered_json::array({std::move(request)})}});
}

Error parseReply(std::string_view body, std::span<const std::string> leaves,
                 std::vector<Answer>& out) {
  std::size_t steps = 0;
  return detail::parseReply(body, leaves, out, steps);
}

namespace detail {

Error parseReply(std::string_view body, std::span<const std::string> leaves,
                 std::vector<Answer>& out, std::size_t& steps) {
  if (body.size() > kMaxBodyBytes) {
    return Error::New(fmt::format("JSON reply larger than {} bytes", kMaxBodyBytes));
  }
  try {
    return parseBounded(body, leaves, out, steps);
  } catch (const std::exception& e) {
    return Error::New(std::string("reading a JSON reply: ") + e.what());
  }
}

}  // namespace detail

const Answer* findAnswer(const std::vector<Answer>& answers, std::string_view path) {
  path = path.substr(0, path.find('?'));
  for (const Answer& answer : answers) {
    if (answer.from == path) return &answer;
  }
  return nullptr;
}

}  // namespace daikin::dsiot
