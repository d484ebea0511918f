#include "cmd/brisko/serve/endpoints.hpp"

#include <algorithm>
#include <chrono>

#include "cmd/brisko/serve/sd_targets.hpp"
#include "cmd/brisko/serve/status_page.hpp"
#include "cmd/brisko/serve/web_text.hpp"
#include "pkg/text/quote.hpp"

namespace serve {
namespace {

constexpr std::string_view kExposition = "text/plain; version=0.0.4; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

std::string joined(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace

HttpAnswer Endpoints::Answer(std::string_view target) const {
  std::size_t mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  std::string_view query = mark == std::string_view::npos ? "" : target.substr(mark + 1);
  if (path == "/metrics") return metrics();
  if (path == "/probe") return probe(query);
  if (path == "/sd") {
    return {200, "application/json", ServiceDiscoveryTargets(scheduler_.Units())};
  }
  if (path == "/healthz") return {200, std::string(kText), "ok\n"};
  if (path == "/") {
    auto refresh = std::chrono::duration_cast<std::chrono::seconds>(scheduler_.Settings().interval);
    refresh = std::clamp(refresh, std::chrono::seconds(10), std::chrono::seconds(300));
    return {200, "text/html; charset=utf-8",
            StatusPage(scheduler_.Units(), SystemClock::now(), refresh)};
  }
  return {404, std::string(kText),
          "not found: brisko serves /metrics, /probe, /sd, / and /healthz\n"};
}

HttpAnswer Endpoints::metrics() const {
  std::vector<std::string> lines = gauges_.Exposition();
  std::vector<std::string> own = metrics_.Exposition(scheduler_);
  lines.insert(lines.end(), std::make_move_iterator(own.begin()),
               std::make_move_iterator(own.end()));
  return {200, std::string(kExposition), joined(lines)};
}

// A probe reaches only what the service knows: any other target would make
// it a relay into the LAN.
HttpAnswer Endpoints::probe(std::string_view query) const {
  std::optional<std::string> address = QueryValue(query, "target");
  if (!address || address->empty()) {
    return {400, std::string(kText), "probe needs ?target=ADDRESS, the address of a known unit\n"};
  }
  const UnitTable& units = scheduler_.Units();
  auto unit = units.find(*address);
  if (unit == units.end()) {
    // A target is a short address; a long one is not echoed.
    std::string shown = address->size() > 256 ? "that target" : text::Quote(*address);
    return {404, std::string(kText),
            "unknown target " + shown + ": not a unit this service knows\n"};
  }
  return {200, std::string(kExposition), joined(UnitGauges(*unit->second))};
}

}  // namespace serve
