#pragma once

// What one endpoint of the unit answers, whatever its kind.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/brisko-sim/reply.hpp"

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

}  // namespace sim
