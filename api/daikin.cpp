#include "api/daikin.hpp"

#include <fmt/format.h>

#include "api/airbase_protocol.hpp"
#include "api/classic/protocol.hpp"
#include "api/dsiot/protocol.hpp"
#include "api/http/connection.hpp"

namespace daikin {

namespace asio = boost::asio;
using Verdict = ReadResult::Verdict;

Daikin::Daikin(std::string address) : Address(std::move(address)) {}
Daikin::Daikin(Daikin&&) noexcept = default;
Daikin& Daikin::operator=(Daikin&&) noexcept = default;
Daikin::~Daikin() = default;

asio::awaitable<Error> Daikin::Read(RecordSet wanted) {
  if (Protocol* known = protocol()) co_return (co_await known->Read(wanted, *this)).err;
  co_return co_await findKind(wanted);
}

asio::awaitable<Error> Daikin::GetBasicInfo() { return Read({.Identity = true}); }
asio::awaitable<Error> Daikin::GetControlInfo() { return Read({.Control = true}); }
asio::awaitable<Error> Daikin::GetSensorInfo() { return Read({.Sensors = true}); }
asio::awaitable<Error> Daikin::GetPowerInfo() { return Read({.Energy = true}); }

asio::awaitable<Error> Daikin::SetControlInfo() {
  if (!ControlInfo) {
    co_return Error::New("no control settings read from " + Address + " to write back");
  }
  // Settings made by hand, before any read: the classic write, as ever.
  co_return co_await knownOrClassic().WriteControl(*this);
}

asio::awaitable<Error> Daikin::FitFeatures(FeatureSettings& wanted) {
  if (!wanted.Any()) co_return Error();
  Features features;
  if (auto err = co_await knownOrClassic().ReadFeatures(*this, features)) co_return err;
  co_return FitTo(features, wanted);
}

asio::awaitable<Error> Daikin::SetSpecialMode(SpecialMode mode, bool on) {
  co_return co_await knownOrClassic().WriteSpecialMode(*this, mode, on);
}

asio::awaitable<Error> Daikin::SetDemandControl(int cap) {
  co_return co_await knownOrClassic().WriteDemandControl(*this, cap);
}

bool Daikin::HasClock() {
  Protocol* known = protocol();
  return known != nullptr && known->HasClock();
}

asio::awaitable<Error> Daikin::GetClock(ClockInfo& out) {
  co_return co_await knownOrClassic().ReadClock(out);
}

asio::awaitable<Error> Daikin::SetClock(std::chrono::system_clock::time_point utc) {
  co_return co_await knownOrClassic().WriteClock(utc);
}

asio::awaitable<Error> Daikin::SetZones() {
  Protocol* known = Zones ? protocol() : nullptr;
  if (known == nullptr) co_return Error::New("no zones read from " + Address + " to write back");
  co_return co_await known->WriteZones(*this);
}

void Daikin::CloseConnection() {
  if (transport_) transport_->Close();
}

http::Transport& Daikin::transport() {
  if (transport_) return *transport_;
  if (Kind == UnitKind::kSecure) {
    transport_ = http::NewKeyedTransport(Address, Limits, Retries, Access);
  } else {
    transport_ = std::make_unique<http::Connection>(Address, Limits, Retries);
  }
  return *transport_;
}

Protocol* Daikin::protocol() {
  if (protocol_ && protocol_->Kind() == Kind) return protocol_.get();
  switch (Kind) {
    case UnitKind::kUnknown:
      return nullptr;
    case UnitKind::kClassic:
      protocol_ = NewClassicProtocol(transport());
      break;
    case UnitKind::kDsiot:
      protocol_ = NewDsiotProtocol(transport());
      break;
    case UnitKind::kSecure:
      protocol_ = NewClassicProtocol(transport(), UnitKind::kSecure);
      break;
    case UnitKind::kAirBase:
      protocol_ = NewAirBaseProtocol(transport());
      break;
  }
  return protocol_.get();
}

Protocol& Daikin::knownOrClassic() {
  if (Protocol* known = protocol()) return *known;
  if (!unknownKind_) unknownKind_ = NewClassicProtocol(transport());
  return *unknownKind_;
}

// The classic read as ever; only an HTTP error status whose body is no unit
// reply (the 404 of an adapter that has moved to JSON, or of an AirBase
// adapter) is worth trying the others: the JSON interface, the commoner of
// them, with the same read, and then the AirBase one, whose cue is its own
// identity under /skyfi.
asio::awaitable<Error> Daikin::findKind(RecordSet wanted) {
  auto classic = NewClassicProtocol(transport());
  ReadResult asClassic = co_await classic->Read(wanted, *this);
  if (asClassic.verdict == Verdict::kSpeaks) {
    protocol_ = std::move(classic);
    Kind = UnitKind::kClassic;
  }
  if (asClassic.verdict != Verdict::kOther) co_return asClassic.err;

  auto json = NewDsiotProtocol(transport());
  ReadResult asJson = co_await json->Read(wanted, *this);
  if (asJson.verdict == Verdict::kSpeaks) {
    protocol_ = std::move(json);
    Kind = UnitKind::kDsiot;
    co_return asJson.err;
  }

  auto airBase = NewAirBaseProtocol(transport());
  RecordSet probe = wanted;
  probe.Identity = true;
  ReadResult asAirBase = co_await airBase->Read(probe, *this);
  if (asAirBase.verdict != Verdict::kSpeaks) {
    co_return Error::New(fmt::format(
        "{} answers neither the classic, the JSON nor the AirBase interface: {}; {}; {}", Address,
        asClassic.err, asJson.err, asAirBase.err));
  }
  protocol_ = std::move(airBase);
  Kind = UnitKind::kAirBase;
  co_return asAirBase.err;
}

}  // namespace daikin
