#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/brisko-sim/query.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"

namespace sim {

struct Answer {
  Answer(unsigned status_ = 200, Reply reply_ = {}) : status(status_), reply(std::move(reply_)) {}
  // A JSON unit's answer: JSON, or empty on an error status.
  static Answer Json(unsigned status, std::string body) {
    Answer answer(status);
    if (!body.empty()) answer.content_type = "application/json";
    answer.body = std::move(body);
    return answer;
  }

  unsigned status;
  Reply reply;
  // A JSON unit's answer, sent as it is in place of the reply.
  std::optional<std::string> body;
  // A classic unit's one line is plain text.
  std::string_view content_type = "text/plain";
  // What the unit did, for the request log (the leaves of a JSON write).
  std::vector<std::string> notes;
};

// What an endpoint is given of a request: its method, the query of its
// target, and its body.
struct Request {
  std::string_view method;
  std::string_view query;
  std::string_view body;
};

// The parameters of a write, as units take them: a GET's query, or a
// POST's form body (its query where the body is empty), as daikin-controller
// sends them unless told to send GET. Nothing for a POST to a unit that
// takes GET alone (--get-only, as adapters on firmware 1.x), for another
// method, or for a malformed query.
std::optional<Query> WriteParameters(const Unit& unit, const Request& request);

// The unit's answer to one request, method, target (path and query) and
// body as received; a valid write changes the unit's settings.
Answer Handle(Unit& unit, std::string_view method, std::string_view target,
              std::string_view body = {});

// The identity reply, which is also what a classic unit answers to discovery.
Reply BasicInfoReply(const Unit& unit);

// The readings: inside temperature and humidity, outside temperature ("-"
// while the unit is off), err, cmpfreq, mompow.
Reply SensorInfoReply(const Unit& unit);

// The adapter's Wi-Fi signal in dBm, -35 to -65 from the seed.
int WifiSignalDbm(const Unit& unit);

// What the unit answers to discovery.
Reply DiscoveryReply(const Unit& unit);

}  // namespace sim
