// The reply reader and the records' fills on any body, and the reader
// on bodies written from any list of fields: quoting a field and reading it
// back must give the field again.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/classic/history_replies.hpp"
#include "api/classic/model_features.hpp"
#include "api/key_value/reply.hpp"
#include "api/records/basic_info.hpp"
#include "api/records/clock_info.hpp"
#include "api/records/control_info.hpp"
#include "api/records/power_info.hpp"
#include "api/records/sensor_info.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tests/support/reply_rows.hpp"

namespace {

using support::Row;

// A fill may stop anywhere, but never passes a reply whose "ret" is not OK,
// and whatever it left displays.
template <class Record>
void checkFill(const daikin::ReplyMap& reply, bool refused) {
  Record record;
  daikin::Error err = record.populate(reply);
  if (refused) FUZZ_CHECK(err);
  (void)record.String();
}

// Every history form's fill: refused unless ret is OK; what it read is
// within its form's bounds, and dates for any day.
void checkHistoryFills(const daikin::ReplyMap& reply, bool refused) {
  using Fill = daikin::Error (*)(const daikin::ReplyMap&, daikin::EnergyHistory&);
  for (Fill fill : {daikin::detail::fillWeekPowerEx, daikin::detail::fillWeekPower,
                    daikin::detail::fillYearPowerEx, daikin::detail::fillYearPower}) {
    daikin::EnergyHistory history;
    daikin::Error err = fill(reply, history);
    if (refused) FUZZ_CHECK(err);
    if (err) {
      // A refusal quotes ret as it came, as every record's does; the
      // history's own faults quote the unit's text escaped.
      FUZZ_CHECK(refused || fuzz::OneLine(err.Message()));
      continue;
    }
    FUZZ_CHECK(history.Days.Periods.size() <= 14 && history.ThisYear.Periods.size() <= 12 &&
               history.LastYear.Periods.size() <= 12);
    for (const auto* series : {&history.Days, &history.ThisYear, &history.LastYear}) {
      const std::int64_t most = series == &history.Days ? 1'000'000 : 31'000'000;
      for (const daikin::EnergyAmounts& amounts : series->Periods) {
        for (auto amount : {amounts.CoolingWh, amounts.HeatingWh}) {
          FUZZ_CHECK(!amount || (*amount >= 0 && *amount <= most));
        }
      }
    }
    (void)history.YearSoFar();
    (void)daikin::Dated(history, std::chrono::year(2027) / 1 / 4);
  }
}

constexpr const char* kSettingKeys[] = {"pow", "mode", "f_rate", "f_dir", "stemp", "shum"};

// A write's query: `pairs` pairs, each with its key, and nothing that would
// break the request line.
void checkQuery(const std::string& query, std::ptrdiff_t pairs) {
  FUZZ_CHECK(query.starts_with("pow=1&mode="));
  FUZZ_CHECK(std::count(query.begin(), query.end(), '&') == pairs - 1);
  FUZZ_CHECK(query.find("&=") == std::string::npos);
  FUZZ_CHECK(query.find_first_of(" #?%\r\n") == std::string::npos);
}

void fillEveryRecord(const daikin::ReplyMap& reply) {
  auto ret = reply.find("ret");
  bool refused = ret != reply.end() && ret->second != "OK";
  checkFill<daikin::BasicInfo>(reply, refused);
  checkFill<daikin::SensorInfo>(reply, refused);
  checkFill<daikin::PowerInfo>(reply, refused);
  checkFill<daikin::ControlInfo>(reply, refused);
  daikin::ClockInfo clock;
  daikin::Error clockErr = clock.populate(reply);
  FUZZ_CHECK(!refused || clockErr);
  if (auto date = clock.Date()) FUZZ_CHECK(date->ok());
  checkHistoryFills(reply, refused);

  // A write goes only to a unit that reported its power and mode, and
  // holds one keyed pair for each setting the unit reported.
  daikin::ControlInfo control;
  bool filled = !control.populate(reply);
  control.Power.value = 1;
  std::string query;
  daikin::Error unwritable = control.urlValues(false, query);
  FUZZ_CHECK(bool(unwritable) != (filled && reply.contains("pow") && reply.contains("mode")));
  if (unwritable) return;
  // The halves of a split louvre are written back where they are plain.
  auto reported = std::count_if(std::begin(kSettingKeys), std::end(kSettingKeys),
                                [&](const char* key) { return reply.contains(key); }) +
                  control.Split.UpDown.has_value() + control.Split.LeftRight.has_value();
  checkQuery(query, reported);

  // The memories a change of mode brings back never add a pair to the
  // write or break its request line, nor does a swing; a swing writes f_dir
  // where the unit does not split its louvre.
  for (const char* mode : {"0", "1", "2", "3", "4", "6", "7"}) {
    daikin::ControlInfo changed = control;
    if (changed.Apply({"", mode, ""})) continue;
    FUZZ_CHECK(!changed.urlValues(false, query));
    checkQuery(query, reported);
    changed.SetSwing(3);
    FUZZ_CHECK(!changed.urlValues(false, query));
    bool addsFanDir = !control.Known.FanDir && !control.Split.Any();
    checkQuery(query, reported + addsFanDir);
  }

  // What the model and the special modes say never breaks their readers,
  // and the special modes' text reads back as the same modes.
  daikin::ModelFeatures model;
  (void)model.populate(reply);
  if (auto adv = reply.find("adv"); adv != reply.end()) {
    daikin::SpecialModes modes = daikin::SpecialModes::FromAdv(adv->second);
    FUZZ_CHECK(daikin::SpecialModes::FromAdv(modes.Adv()) == modes);
  }
}

// The message parseResponse must give, or none, worked out from every row of
// the body: the row reader's fault, the row count, too many fields, or no
// pair at all; otherwise the pairs of the one row, a later key replacing an
// earlier.
struct Expected {
  std::optional<std::string> error;
  std::map<std::string, std::string> pairs;
};

Expected expectedReply(std::string_view body) {
  std::vector<Row> rows;
  if (daikin::Error err = support::ReadRows(body, rows)) return {err.Message(), {}};
  if (rows.size() != 1) {
    return {"Have " + std::to_string(rows.size()) + " rows of records, want just one", {}};
  }
  if (rows.front().size() > daikin::detail::kMaxReplyFields) {
    return {"not a unit reply, more than " + std::to_string(daikin::detail::kMaxReplyFields) +
                " fields",
            {}};
  }
  Expected expected;
  for (const std::string& field : rows.front()) {
    std::size_t eq = field.find('=');
    if (eq != std::string::npos) expected.pairs[field.substr(0, eq)] = field.substr(eq + 1);
  }
  if (expected.pairs.empty()) expected.error = "not a unit reply, no key=value field in ";
  return expected;
}

void checkAnyBody(std::string_view body) {
  std::vector<Row> rows;
  if (daikin::Error err = support::ReadRows(body, rows)) {
    FUZZ_CHECK(fuzz::OneLine(err.Message()));
  } else {
    for (const Row& row : rows) FUZZ_CHECK(row.size() == rows.front().size());
  }

  Expected expected = expectedReply(body);
  daikin::ReplyMap reply;
  if (daikin::Error err = daikin::detail::parseResponse(body, reply)) {
    FUZZ_CHECK(fuzz::OneLine(err.Message()));
    FUZZ_CHECK(reply.empty());
    FUZZ_CHECK(expected.error && err.Message().starts_with(*expected.error));
    return;
  }
  FUZZ_CHECK(!expected.error);
  FUZZ_CHECK(reply.size() == expected.pairs.size());
  for (const auto& [key, value] : expected.pairs) {
    auto found = reply.find(key);
    FUZZ_CHECK(found != reply.end() && found->second == value);
  }
  fillEveryRecord(reply);
}

std::string quoted(std::string_view field) {
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Inside quotes a carriage return before a line feed goes with it.
std::string asRead(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\r' && i + 1 < field.size() && field[i + 1] == '\n') continue;
    out += field[i];
  }
  return out;
}

// The fields are the input's pieces between NUL bytes.
void checkRoundTrip(std::string_view input) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t end = input.find('\0', start);
    fields.push_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string body;
  Row want;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string_view field = fields[i];
    bool plain = field.find_first_of("\",\r\n") == std::string_view::npos;
    // A lone empty field would make an empty line, which is no row.
    bool needsQuotes = !plain || (fields.size() == 1 && field.empty());
    if (i > 0) body += ',';
    body += needsQuotes || field.size() % 3 == 1 ? quoted(field) : std::string(field);
    want.push_back(asRead(field));
  }
  if (input.size() % 2 == 1) body += "\r\n";

  std::vector<Row> got;
  daikin::Error err = support::ReadRows(body, got);
  FUZZ_CHECK(!err);
  FUZZ_CHECK(got.size() == 1 && got.front() == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  checkAnyBody(input);
  checkRoundTrip(input);
  return 0;
}
