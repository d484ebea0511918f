#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/classic/basic_info.hpp"
#include "api/classic/control_info.hpp"
#include "api/classic/power_info.hpp"
#include "api/classic/reply_map.hpp"
#include "api/classic/sensor_info.hpp"
#include "api/dsiot/message.hpp"
#include "api/error.hpp"
#include "api/http.hpp"

namespace daikin {

// Which local interface a unit speaks: the classic key=value endpoints, or
// the JSON of adapters on firmware 2.8 and later (POST /dsiot/multireq).
enum class UnitKind { kUnknown, kClassic, kJson };

// One air-conditioner unit: its address and the records read from it.
//
// A read whose request gets any reply puts a new record in place of the old
// one before parsing it, so after a failed parse or fill the record is empty
// or partly filled; after a failed request it is as it was. The unit's
// requests share one kept-alive connection, opened on first use.
//
// The first GetBasicInfo finds the unit's kind: the classic read first, and
// only when that gets an HTTP error status with no unit reply, one JSON
// request; the kind then holds for the handle's life.
class Daikin {
 public:
  explicit Daikin(std::string address);
  // A copy holds the same address and records but no connection of its own.
  Daikin(const Daikin& other);
  Daikin& operator=(const Daikin& other);
  Daikin(Daikin&&) noexcept;
  Daikin& operator=(Daikin&&) noexcept;
  ~Daikin();

  // Host, IPv4 or bracketed IPv6 literal, optionally ":port"; used unchanged
  // in every request URL.
  std::string Address;
  std::optional<daikin::BasicInfo> BasicInfo;
  std::optional<daikin::ControlInfo> ControlInfo;
  std::optional<daikin::SensorInfo> SensorInfo;
  std::optional<daikin::PowerInfo> PowerInfo;
  // Time and size bounds of each request; taken when the connection opens.
  http::Limits Limits;
  // Unknown until a GetBasicInfo has got a reply that tells it.
  UnitKind Kind = UnitKind::kUnknown;

  // Reads /common/basic_info into BasicInfo (a JSON unit: its adapter's,
  // its own and its device's information).
  Error GetBasicInfo();
  // Reads /aircon/get_control_info into ControlInfo (a JSON unit: the
  // indoor unit's status).
  Error GetControlInfo();
  // Reads /aircon/get_sensor_info into SensorInfo (a JSON unit: the indoor
  // and outdoor units' status).
  Error GetSensorInfo();
  // Reads /aircon/get_day_power_ex into PowerInfo (a JSON unit: the week's
  // energy).
  Error GetPowerInfo();
  // Writes ControlInfo back to the unit; the unit must answer ret=OK (a JSON
  // unit: a result code of success).
  Error SetControlInfo();

  // The present records' texts in the order identity, control settings,
  // sensors, energy, each followed by a line feed.
  std::string String() const;
  // The same as lines without line feeds: a unit's own texts may hold line
  // feeds, which a terminal must not take for the lines of the block.
  std::vector<std::string> Lines() const;

  // Closes the unit's connection, so that nothing stays open between units;
  // the next request opens a new one.
  void CloseConnection();

 private:
  Error get(std::string_view target, http::Response& response);
  // The reply map of a response to target. A body that is no unit reply,
  // under a status other than 2xx, fails with the status rather than with
  // what the reader found in it: adapters without this interface answer 404
  // or 403 on every path. A unit reply is read whatever the status.
  Error replyOf(std::string_view target, const http::Response& response, ReplyMap& reply);
  template <class Record>
  Error fetch(std::string_view path, std::optional<Record>& record, http::Response& response,
              ReplyMap& reply);
  template <class Record>
  Error read(std::string_view path, std::optional<Record>& record);
  Error findKind();

  // The JSON unit's side, in daikin_json.cpp.
  Error readJsonBasicInfo();
  Error readJsonControlInfo();
  Error readJsonSensorInfo();
  Error readJsonPowerInfo();
  using Answers = std::vector<dsiot::Answer>;
  template <class Record>
  using Fill = Error (*)(const Answers&, Record&);
  Error post(const std::string& body, http::Response& response);
  Error answersError(const http::Response& response, const Error& parsed) const;
  template <class Record>
  Error fetchJson(std::span<const std::string_view> paths, std::optional<Record>& record,
                  Answers& answers);
  template <class Record>
  Error readJson(std::span<const std::string_view> paths, std::optional<Record>& record,
                 Fill<Record> fill);
  Error tryJson(const Error& classic);
  Error writeJson();

  std::optional<http::Connection> connection_;
};

}  // namespace daikin
