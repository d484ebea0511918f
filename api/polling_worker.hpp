#pragma once

#include <future>
#include <string>
#include <string_view>

#include "api/discovery_socket.hpp"
#include "api/net.hpp"

namespace daikin::detail {

inline constexpr std::string_view kDiscoveryRequest = "DAIKIN_UDP/common/basic_info";
inline constexpr std::size_t kAnswerSize = 2048;
// A read that keeps failing at once would otherwise spin for ever.
inline constexpr int kReadFailuresEndingAPoll = 5;

// Makes network.PollCount polls of the broadcast address (dotted text) over
// the socket, adds every sender of an answer to network.Devices, and raises
// done as its last act, whatever happened.
void pollingWorker(DaikinNetwork& network, DiscoverySocket& socket, const std::string& broadcast,
                   std::promise<void>& done);

}  // namespace daikin::detail
