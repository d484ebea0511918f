#include "api/values/energy_series.hpp"

#include <fmt/format.h>

#include <string>

#include "api/values/numbers.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::detail {
namespace {

// A value may be a megabyte of one reply: the error quotes its start.
std::string quotedStart(std::string_view text) {
  constexpr std::size_t kShown = 24;
  if (text.size() <= kShown) return text::Quote(text);
  return text::Quote(text.substr(0, kShown)) + "…";
}

bool isIntegerText(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string lengths(const SeriesForm& form) {
  if (form.fewest == form.most) return std::to_string(form.most);
  return fmt::format("{} to {}", form.fewest, form.most);
}

}  // namespace

std::optional<std::int64_t> WattHoursOf(std::int64_t count, const SeriesForm& form) {
  if (count < 0 || count > form.mostWattHours / form.wattHoursEach) return std::nullopt;
  return count * form.wattHoursEach;
}

Error CheckSeriesLength(std::string_view from, std::string_view key, std::size_t count,
                        const SeriesForm& form) {
  if (count >= form.fewest && count <= form.most) return {};
  return Error::New(fmt::format("{}: {} holds {} {}, not {}", from, key, count,
                                count == 1 ? "value" : "values", lengths(form)));
}

Error ReadSeries(std::string_view from, std::string_view key, std::string_view value,
                 const SeriesForm& form, std::vector<std::optional<std::int64_t>>& out) {
  std::vector<std::optional<std::int64_t>> counts;
  if (value == "-") {
    out.assign(form.fewest, std::nullopt);
    return {};
  }
  // Counted to the end, but kept only up to one more than the form holds.
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    std::size_t slash = value.find('/', start);
    std::string_view text = value.substr(start, slash - start);
    if (count <= form.most) {
      std::int64_t number = 0;
      if (text == "-") {
        counts.emplace_back();
      } else if (!isIntegerText(text)) {
        return Error::New(
            fmt::format("{}: {}[{}] is no whole number: {}", from, key, count, quotedStart(text)));
      } else if (readInteger(text, number)) {
        counts.emplace_back();  // beyond 64 bits: no reading
      } else {
        counts.push_back(WattHoursOf(number, form));
      }
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (auto err = CheckSeriesLength(from, key, count + 1, form)) return err;
  out = std::move(counts);
  return {};
}

}  // namespace daikin::detail
