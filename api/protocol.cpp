#include "api/protocol.hpp"

namespace daikin {

boost::asio::awaitable<Error> Protocol::WriteZones(const Records&) {
  co_return Error::New("this kind of unit has no zones");
}

}  // namespace daikin
