#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cmd/brisko-sim/answer.hpp"
#include "pkg/error/error.hpp"

namespace sim {

// The faults that shape the answers of one endpoint. The unit carries out
// every request it reads whole; a fault changes only what goes back.
struct FaultSet {
  std::optional<std::string> ret;                       // answer this ret value
  bool no_ret = false;                                  // leave ret out
  std::optional<std::string> body;                      // answer exactly this body
  std::optional<unsigned> status;                       // with this HTTP status
  std::optional<std::chrono::milliseconds> delay;       // before answering
  bool hang = false;                                    // never answer
  bool close = false;                                   // drop the connection instead of answering
  bool huge = false;                                    // stream an endless body
  std::optional<std::chrono::milliseconds> idle_close;  // close the kept-alive connection when idle

  // The other set's faults laid over these ones.
  void Merge(const FaultSet& other);
};

// Faults by endpoint path; "*" holds those of every path.
class Faults {
 public:
  // One "ENDPOINT=KIND" of --fault; the error says what is wrong with it.
  brisko::Error Add(std::string_view fault);

  // The faults for a request path: those of "*", then the path's own.
  FaultSet For(std::string_view path) const;

  bool empty() const { return by_path_.empty(); }

 private:
  std::map<std::string, FaultSet, std::less<>> by_path_;
};

struct Response {
  unsigned status = 200;
  std::string body;
  std::string_view content_type = "text/plain";
};

// The answer as it goes back under these faults (ret, no-ret, body, status);
// on a JSON answer ret and no-ret set or drop its result codes. A body fault
// keeps the answer's content type, as a unit that sends garbage would.
Response Shape(const Answer& answer, const FaultSet& faults);

}  // namespace sim
