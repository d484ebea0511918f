#include "api/protocol.hpp"

#include <string>

namespace daikin {
namespace {

Error refused(std::string_view setting) {
  return Error::New("cannot set " + std::string(setting) +
                    ": this kind of unit has no such setting");
}

}  // namespace

ReadResult detail::unreadableReply(unsigned status, Error readError, Error statusError) {
  using Verdict = ReadResult::Verdict;
  if (status >= 200 && status <= 299) return {std::move(readError), Verdict::kUnknown};
  return {std::move(statusError), status >= 300 ? Verdict::kOther : Verdict::kUnknown};
}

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

}  // namespace daikin
