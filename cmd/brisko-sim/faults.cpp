#include "cmd/brisko-sim/faults.hpp"

#include <fmt/format.h>

#include <charconv>
#include <utility>

#include "cmd/brisko-sim/dsiot_endpoint.hpp"

namespace sim {
namespace {

constexpr long kMaxMilliseconds = 24L * 60 * 60 * 1000;

template <typename T>
std::optional<T> parseNumber(std::string_view text, T low, T high) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

template <typename T>
void overlay(std::optional<T>& mine, const std::optional<T>& theirs) {
  if (theirs) mine = theirs;
}

brisko::Error addKind(FaultSet& set, std::string_view kind) {
  size_t eq = kind.find('=');
  std::string_view name = kind.substr(0, eq);
  std::string_view arg = eq == std::string_view::npos ? std::string_view{} : kind.substr(eq + 1);
  bool has_arg = eq != std::string_view::npos;
  auto bad = [&] { return brisko::Error::New(fmt::format("invalid fault kind \"{}\"", kind)); };

  if (!has_arg) {
    static constexpr std::pair<std::string_view, bool FaultSet::*> kFlags[] = {
        {"hang", &FaultSet::hang},
        {"close", &FaultSet::close},
        {"huge", &FaultSet::huge},
        {"no-ret", &FaultSet::no_ret},
    };
    for (auto [flag, member] : kFlags) {
      if (flag == name) {
        set.*member = true;
        return {};
      }
    }
    return bad();
  }
  if (name == "ret") {
    set.ret = std::string(arg);
  } else if (name == "body") {
    set.body = std::string(arg);
  } else if (name == "status") {
    auto status = parseNumber<unsigned>(arg, 100, 999);
    if (!status) return bad();
    set.status = status;
  } else if (name == "delay" || name == "idle-close") {
    auto ms = parseNumber<long>(arg, 0, kMaxMilliseconds);
    if (!ms) return bad();
    (name == "delay" ? set.delay : set.idle_close) = std::chrono::milliseconds(*ms);
  } else {
    return bad();
  }
  return {};
}

}  // namespace

void FaultSet::Merge(const FaultSet& other) {
  overlay(ret, other.ret);
  overlay(body, other.body);
  overlay(status, other.status);
  overlay(delay, other.delay);
  overlay(idle_close, other.idle_close);
  no_ret = no_ret || other.no_ret;
  hang = hang || other.hang;
  close = close || other.close;
  huge = huge || other.huge;
}

brisko::Error Faults::Add(std::string_view fault) {
  size_t eq = fault.find('=');
  std::string_view endpoint = fault.substr(0, eq);
  if (eq == std::string_view::npos || endpoint.empty() ||
      (endpoint != "*" && endpoint.front() != '/')) {
    return brisko::Error::New("want ENDPOINT=KIND, ENDPOINT a path or *");
  }
  FaultSet added;
  if (auto err = addKind(added, fault.substr(eq + 1))) return err;
  by_path_[std::string(endpoint)].Merge(added);
  return {};
}

FaultSet Faults::For(std::string_view path) const {
  FaultSet set;
  if (auto all = by_path_.find("*"); all != by_path_.end()) set.Merge(all->second);
  if (auto own = by_path_.find(path); own != by_path_.end()) set.Merge(own->second);
  return set;
}

Response Shape(const Answer& answer, const FaultSet& faults) {
  Response response{faults.status.value_or(answer.status), {}, answer.content_type};
  if (faults.body) {
    response.body = *faults.body;
    return response;
  }
  if (answer.body) {
    response.body = faults.ret || faults.no_ret
                        ? WithResultCodes(*answer.body, faults.ret, faults.no_ret)
                        : *answer.body;
    return response;
  }
  Reply reply = answer.reply;
  if (faults.ret) reply.Replace("ret", *faults.ret);
  if (faults.no_ret) reply.Remove("ret");
  response.body = reply.Text();
  return response;
}

}  // namespace sim
