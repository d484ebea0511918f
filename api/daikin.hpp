#pragma once

// The unit handle: one unit's address, its records, and the protocol of
// its kind, made at its first request from what is known of it.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <chrono>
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
// know; of the secure kind where its discovery answer says so or, for a
// unit given by address, Keys has a key for it; or one that finds the kind
// at the first read (the remembered kind first, then the classic read, and
// only when that gets an HTTP error status with no unit reply, the JSON
// one, and when that fails too, the AirBase one); the kind then holds for
// the handle's life, unless a kind so found stops answering (an HTTP error
// status without a reply of its kind): then the next read finds it anew.
// The writes below are the steps of a switch, which Switch (api/switch.hpp)
// makes one call of, refusals first.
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
  // tells it, unless the clues knew it. (Asked of the protocol through its
  // interface, defined in its header, so that whoever only reads a handle,
  // as the tool's writers, links none of the protocols.)
  UnitKind Kind() const { return protocol_ ? protocol_->Kind() : clues_.Kind; }

  // Reads the wanted records, in the order identity, control settings,
  // sensors, energy, zones, energy history, as few requests as the unit's
  // interface allows; see Protocol::Read for what a failed read leaves in
  // the records.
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

  // Whether the unit's kind keeps a clock brisko can read and set (classic,
  // secure and AirBase units do; JSON units have none that is known);
  // false while the kind is not known.
  bool HasClock();
  // Reads the unit's clock (/common/get_datetime) into out.
  boost::asio::awaitable<Error> GetClock(ClockInfo& out);
  // Sets the unit's clock to the moment utc (/common/notify_date_time); the
  // unit must answer ret=OK.
  boost::asio::awaitable<Error> SetClock(std::chrono::system_clock::time_point utc);

  // Closes the unit's connection, so that nothing stays open between units;
  // the next request opens a new one.
  void CloseConnection();

  // Starts a new round of a watch: a secure unit that answers 403 is
  // registered again (once in the round), as an adapter that was reset
  // has forgotten its terminals.
  void NewRound();

 private:
  Protocol& protocol();

  UnitClues clues_;
  std::unique_ptr<Protocol> protocol_;
};

}  // namespace daikin
