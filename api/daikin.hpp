#pragma once

// The unit handle: one unit's address, its records, and the protocol of
// its kind, made at its first request from what is known of it.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

#include "api/error.hpp"
#include "api/features.hpp"
#include "api/http/transport.hpp"
#include "api/kinds.hpp"
#include "api/protocol.hpp"
#include "api/records.hpp"

namespace daikin {

// One air-conditioner unit: its address and the records read from it.
//
// Its requests share one kept-alive connection, opened on first use, on the
// event loop of the coroutine that awaits them: one request at a time.
//
// Its first request makes its protocol (NewProtocol): of the kind the clues
// say, of the secure kind where Keys has a key for the address, or one that
// finds the kind at the first read (the classic read first, and only when
// that gets an HTTP error status with no unit reply, the JSON one, and when
// that fails too, the AirBase one); the kind then holds for the handle's
// life.
class Daikin : public Records {
 public:
  explicit Daikin(std::string address, UnitClues clues = {});
  Daikin(Daikin&&) noexcept;
  Daikin& operator=(Daikin&&) noexcept;
  ~Daikin();

  // Host, IPv4 or bracketed IPv6 literal, optionally ":port"; used unchanged
  // in every request URL.
  std::string Address;
  // Time and size bounds of each request, and how a refused one is tried
  // again; taken at the first request.
  http::Limits Limits;
  http::Retries Retries;
  // Where a unit that needs a key gets it; taken at the first request. Not
  // owned; null: no key for any unit.
  KeyRing* Keys = nullptr;

  // The kind the unit speaks: unknown until a read has got a reply that
  // tells it, unless the clues knew it.
  UnitKind Kind() const { return protocol_ ? protocol_->Kind() : clues_.Kind; }

  // Reads the wanted records, in the order identity, control settings,
  // sensors, energy, as few requests as the unit's interface allows; see
  // Protocol::Read for what a failed read leaves in the records.
  boost::asio::awaitable<Error> Read(RecordSet wanted);
  // Reads /common/basic_info into BasicInfo (a JSON unit: its adapter's,
  // its own and its device's information).
  boost::asio::awaitable<Error> GetBasicInfo();
  // Reads /aircon/get_control_info into ControlInfo (a JSON unit: the
  // indoor unit's status).
  boost::asio::awaitable<Error> GetControlInfo();
  // Reads /aircon/get_sensor_info into SensorInfo (a JSON unit: the indoor
  // and outdoor units' status).
  boost::asio::awaitable<Error> GetSensorInfo();
  // Reads /aircon/get_day_power_ex into PowerInfo (a JSON unit: the week's
  // energy).
  boost::asio::awaitable<Error> GetPowerInfo();
  // Writes ControlInfo back to the unit; the unit must answer ret=OK (a JSON
  // unit: a result code of success). `swing`: the louvre code a switch set
  // in ControlInfo (SetSwing), which a JSON unit writes into the louvre
  // leaves of the mode being set.
  boost::asio::awaitable<Error> SetControlInfo(std::optional<std::int64_t> swing = std::nullopt);
  // Writes the states of Zones back to the unit (an AirBase unit:
  // /skyfi/aircon/set_zone_setting); the unit must answer ret=OK.
  boost::asio::awaitable<Error> SetZones();

  // Fits what a switch asks for besides the control settings to what the
  // unit can set, in the mode ControlInfo holds (see FitTo): reads that
  // only when `wanted` asks for something (a classic unit's
  // /aircon/get_model_info), and refuses before anything is written.
  boost::asio::awaitable<Error> FitFeatures(FeatureSettings& wanted);
  // What the unit can set besides its control settings, in the mode
  // ControlInfo holds, for a client that offers them (a classic unit's
  // /aircon/get_model_info); writes nothing.
  boost::asio::awaitable<Error> ReadFeatures(Features& out);
  // Switches a special mode on or off; the unit must confirm it.
  boost::asio::awaitable<Error> SetSpecialMode(SpecialMode mode, bool on);
  // Caps the power the unit draws at `cap` percent, or ends the cap (0); the
  // unit must confirm it.
  boost::asio::awaitable<Error> SetDemandControl(int cap);

  // Closes the unit's connection, so that nothing stays open between units;
  // the next request opens a new one.
  void CloseConnection();

 private:
  Protocol& protocol();

  UnitClues clues_;
  std::unique_ptr<Protocol> protocol_;
};

}  // namespace daikin
