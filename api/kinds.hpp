#pragma once

// Which kind a unit is, and the protocol of that kind made from what is
// known of the unit: the one place that asks which kind it is.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/error.hpp"
#include "api/http/keyed_transport.hpp"
#include "api/http/transport.hpp"
#include "api/protocol.hpp"

namespace daikin {

// What is known of a unit before a request goes to it, besides its address.
struct UnitClues {
  // Whether the unit's discovery answer says that it speaks HTTPS and needs
  // its key (en_secure=1); absent for a unit given by address, which needs
  // one where a key is given for it.
  std::optional<bool> Secure{};
  // The kind, where it is known before any reply: no other is tried.
  UnitKind Kind = UnitKind::kUnknown;
  // The kind the unit was found to speak before: tried first, and the
  // others in turn only where the unit answers it as one that speaks
  // another.
  UnitKind Remembered = UnitKind::kUnknown;
  // The MAC of its discovery answer; empty for a unit given by address.
  std::string Mac{};
};

// Where the units that need a key get what lets them in. The library asks
// only for units of the secure kind, once per handle.
class KeyRing {
 public:
  virtual ~KeyRing() = default;
  // Whether a key is given for the unit at address: a unit given by
  // address with a key is taken for one that needs it.
  virtual bool HasKeyFor(std::string_view address) const = 0;
  // The key, the UUID and the certificate check for the unit at address,
  // known as clues say (a discovery answer's MAC and en_secure, none for a
  // unit given by address); the error, when there is none to give, or the
  // unit is not to be trusted with them, is the unit's failure, and no
  // request goes to it.
  virtual Error AccessFor(std::string_view address, const UnitClues& clues,
                          http::KeyAccess& out) = 0;
};

// The protocol of the unit at address, with the transport it owns: the
// kind the clues know; the secure kind where the unit's discovery answer
// says so or, for a unit given by address, keys has a key for it (a unit
// that gets no access from keys fails every request with why); otherwise
// one that finds
// the kind at its first
// read: the remembered kind, then the classic read, the JSON one and the
// AirBase one, each only where the last was answered with an HTTP error
// status that is no reply of its own. keys may be null: no unit has a key.
std::unique_ptr<Protocol> NewProtocol(std::string address, http::Limits limits,
                                      http::Retries retries, const UnitClues& clues, KeyRing* keys);

}  // namespace daikin
