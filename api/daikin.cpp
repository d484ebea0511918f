#include "api/daikin.hpp"

namespace daikin {

namespace asio = boost::asio;

Daikin::Daikin(std::string address, UnitClues clues)
    : Address(std::move(address)), clues_(std::move(clues)) {}
Daikin::Daikin(Daikin&&) noexcept = default;
Daikin& Daikin::operator=(Daikin&&) noexcept = default;
Daikin::~Daikin() = default;

// The protocol's coroutine, with no frame of this call around it: every
// unit of a run waits in its read at once.
asio::awaitable<Error> Daikin::Read(RecordSet wanted) { return protocol().Read(wanted, *this); }

asio::awaitable<Error> Daikin::GetBasicInfo() { return Read({.Identity = true}); }
asio::awaitable<Error> Daikin::GetControlInfo() { return Read({.Control = true}); }
asio::awaitable<Error> Daikin::GetSensorInfo() { return Read({.Sensors = true}); }
asio::awaitable<Error> Daikin::GetPowerInfo() { return Read({.Energy = true}); }

asio::awaitable<Error> Daikin::SetControlInfo(std::optional<std::int64_t> swing) {
  if (!ControlInfo) {
    co_return Error::New("no control settings read from " + Address + " to write back");
  }
  co_return co_await protocol().WriteControl(*this, swing);
}

asio::awaitable<Error> Daikin::FitFeatures(FeatureSettings& wanted) {
  if (!wanted.Any()) co_return Error();
  Features features;
  if (auto err = co_await protocol().ReadFeatures(*this, features)) co_return err;
  co_return FitTo(features, wanted);
}

asio::awaitable<Error> Daikin::ReadFeatures(Features& out) {
  co_return co_await protocol().ReadFeatures(*this, out);
}

asio::awaitable<Error> Daikin::SetSpecialMode(SpecialMode mode, bool on) {
  co_return co_await protocol().WriteSpecialMode(*this, mode, on);
}

asio::awaitable<Error> Daikin::SetDemandControl(int cap) {
  co_return co_await protocol().WriteDemandControl(*this, cap);
}

bool Daikin::HasClock() { return protocol().HasClock(); }

asio::awaitable<Error> Daikin::GetClock(ClockInfo& out) {
  co_return co_await protocol().ReadClock(out);
}

asio::awaitable<Error> Daikin::SetClock(std::chrono::system_clock::time_point utc) {
  co_return co_await protocol().WriteClock(utc);
}

asio::awaitable<Error> Daikin::SetZones() {
  if (!Zones) co_return Error::New("no zones read from " + Address + " to write back");
  co_return co_await protocol().WriteZones(*this);
}

void Daikin::CloseConnection() {
  if (protocol_) protocol_->Close();
}

void Daikin::NewRound() {
  if (protocol_) protocol_->NewRound();
}

Protocol& Daikin::protocol() {
  if (protocol_) return *protocol_;
  protocol_ = NewProtocol(Address, Limits, Retries, clues_, Keys);
  return *protocol_;
}

}  // namespace daikin
