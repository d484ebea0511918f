#include "api/dsiot/message.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace daikin::dsiot {
namespace {

using json = nlohmann::json;
// Requests keep their keys in the order the units' own apps send them.
using ordered_json = nlohmann::ordered_json;

std::string dump(const ordered_json& body) {
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The library's words for a syntax error, without its tag and without the
// text it read last, which may be long and hold any byte.
std::string syntaxError(const json::exception& e) {
  std::string_view text = e.what();
  if (auto tag = text.find("] "); text.starts_with("[json.exception.") && tag != text.npos) {
    text.remove_prefix(tag + 2);
  }
  return std::string(text.substr(0, text.find("; last read:")));
}

Value valueOf(const json& pv) {
  Value value;
  if (pv.is_null()) return value;
  if (pv.is_string()) {
    value.kind = Value::Kind::kText;
    value.text = pv.get_ref<const std::string&>();
    return value;
  }
  auto integer = [](const json& number, std::int64_t& out) {
    if (number.is_number_unsigned()) {
      auto u = number.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      out = static_cast<std::int64_t>(u);
      return true;
    }
    if (!number.is_number_integer()) return false;
    out = number.get<std::int64_t>();
    return true;
  };
  value.kind = Value::Kind::kOther;
  if (pv.is_number()) {
    if (integer(pv, value.integer)) value.kind = Value::Kind::kInteger;
    return value;
  }
  if (pv.is_array()) {
    for (const json& element : pv) {
      std::int64_t number = 0;
      if (!integer(element, number)) {
        value.integers.clear();
        return value;
      }
      value.integers.push_back(number);
    }
    value.kind = Value::Kind::kIntegers;
  }
  return value;
}

// Adds the values of node's children to answer, under prefix. Nodes that
// are no property (no "pn" text) are skipped.
Error collect(const json& node, const std::string& prefix, Answer& answer);

Error collectChild(const json& child, const std::string& prefix, Answer& answer) {
  if (!child.is_object()) return {};
  auto pn = child.find("pn");
  if (pn == child.end() || !pn->is_string()) return {};
  const auto& name = pn->get_ref<const std::string&>();
  if (name.size() > kMaxNameBytes) {
    return Error::New(fmt::format("JSON unit reply: a property name longer than {} bytes in {}",
                                  kMaxNameBytes, answer.from));
  }
  std::string path = prefix + name;
  if (auto pch = child.find("pch"); pch != child.end() && pch->is_array()) {
    return collect(*pch, path + "/", answer);
  }
  auto pv = child.find("pv");
  answer.values.try_emplace(std::move(path), pv == child.end() ? Value{} : valueOf(*pv));
  return {};
}

Error collect(const json& children, const std::string& prefix, Answer& answer) {
  for (const json& child : children) {
    if (auto err = collectChild(child, prefix, answer)) return err;
  }
  return {};
}

Error readAnswers(const json& root, std::vector<Answer>& out) {
  const json* responses = nullptr;
  if (root.is_object()) {
    if (auto found = root.find("responses"); found != root.end()) responses = &*found;
  }
  if (responses == nullptr || !responses->is_array()) {
    return Error::New("not a JSON unit reply: no \"responses\" list");
  }
  std::vector<Answer> answers;
  for (const json& response : *responses) {
    if (!response.is_object()) continue;
    auto fr = response.find("fr");
    if (fr == response.end() || !fr->is_string()) continue;
    Answer answer;
    answer.from = fr->get<std::string>();
    if (auto rsc = response.find("rsc"); rsc != response.end() && rsc->is_number_integer()) {
      answer.rsc = rsc->get<std::int64_t>();
    }
    auto pc = response.find("pc");
    if (pc != response.end() && pc->is_object()) {
      if (auto pch = pc->find("pch"); pch != pc->end() && pch->is_array()) {
        if (auto err = collect(*pch, "", answer)) return err;
      }
    }
    answers.push_back(std::move(answer));
  }
  out = std::move(answers);
  return {};
}

Error parseBounded(std::string_view body, std::vector<Answer>& out) {
  bool tooDeep = false;
  std::size_t values = 0;
  // Stops keeping anything once a bound is passed; the parser itself keeps
  // no stack of its own calls, so deep input cannot exhaust ours.
  json::parser_callback_t keep = [&](int depth, json::parse_event_t event, json&) {
    if (event == json::parse_event_t::key || event == json::parse_event_t::object_end ||
        event == json::parse_event_t::array_end) {
      return !tooDeep && values <= kMaxValues;
    }
    if (depth > kMaxDepth) tooDeep = true;
    ++values;
    return !tooDeep && values <= kMaxValues;
  };
  json root;
  std::string syntax;
  try {
    root = json::parse(body.begin(), body.end(), keep);
  } catch (const json::exception& e) {
    syntax = syntaxError(e);
  }
  // A bound passed is the first fault, whatever follows it.
  if (tooDeep) {
    return Error::New(fmt::format("JSON reply nested deeper than {} levels", kMaxDepth));
  }
  if (values > kMaxValues) {
    return Error::New(fmt::format("JSON reply of more than {} values", kMaxValues));
  }
  if (!syntax.empty()) return Error::New("not a JSON reply: " + syntax);
  return readAnswers(root, out);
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

Error parseReply(std::string_view body, std::vector<Answer>& out) {
  if (body.size() > kMaxBodyBytes) {
    return Error::New(fmt::format("JSON reply larger than {} bytes", kMaxBodyBytes));
  }
  try {
    return parseBounded(body, out);
  } catch (const std::exception& e) {
    return Error::New(std::string("reading a JSON reply: ") + e.what());
  }
}

const Answer* findAnswer(const std::vector<Answer>& answers, std::string_view path) {
  path = path.substr(0, path.find('?'));
  for (const Answer& answer : answers) {
    if (answer.from == path) return &answer;
  }
  return nullptr;
}

}  // namespace daikin::dsiot
