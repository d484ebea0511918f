#include "api/protocol.hpp"

#include <string>

namespace daikin {
namespace {

Error refused(std::string_view setting) {
  return Error::New("cannot set " + std::string(setting) +
                    ": this kind of unit has no such setting");
}

}  // namespace

boost::asio::awaitable<Error> Protocol::ReadFeatures(const Records&, Features& out) {
  out = {};
  co_return Error();
}

boost::asio::awaitable<Error> Protocol::WriteSpecialMode(const Records&, SpecialMode mode, bool) {
  co_return refused(NameOf(mode));
}

boost::asio::awaitable<Error> Protocol::WriteDemandControl(const Records&, int) {
  co_return refused("demand");
}

boost::asio::awaitable<Error> Protocol::WriteZones(const Records&) {
  co_return Error::New("this kind of unit has no zones");
}

boost::asio::awaitable<Error> Protocol::ReadClock(ClockInfo&) {
  co_return Error::New("this kind of unit has no clock");
}

boost::asio::awaitable<Error> Protocol::WriteClock(std::chrono::system_clock::time_point) {
  co_return Error::New("this kind of unit has no clock");
}

}  // namespace daikin
