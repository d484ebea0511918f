#pragma once

// What every kind of unit implements: its records read, its control
// settings written, and what only some kinds can do.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/error.hpp"
#include "api/features.hpp"
#include "api/records.hpp"
#include "api/records/clock_info.hpp"
#include "api/unit_kind.hpp"

namespace daikin {

// How a read through one protocol went, for a unit whose kind is not known
// yet: the error, and what the first reply said of the unit's interface.
struct ReadResult {
  enum class Verdict {
    kSpeaks,   // the unit answered in this protocol's terms (an error included)
    kOther,    // an HTTP error status without a reply of this protocol: it speaks another
    kUnknown,  // no reply, or one that tells nothing
  };
  Error err;
  Verdict verdict = Verdict::kUnknown;
};

namespace detail {

// A reply that a protocol could not read (readError), under its HTTP
// status: a success status tells nothing of the unit's interface, and the
// read's error stands; any other gives statusError (which names the request
// and the status), and an error status (3xx to 5xx) says that the unit
// speaks another interface.
inline ReadResult unreadableReply(unsigned status, Error readError, Error statusError) {
  using Verdict = ReadResult::Verdict;
  if (status >= 200 && status <= 299) return {std::move(readError), Verdict::kUnknown};
  return {std::move(statusError), status >= 300 ? Verdict::kOther : Verdict::kUnknown};
}

}  // namespace detail

// How one kind of unit is read and written, over the transport it owns.
//
// Defined in this header alone, so that the interface has no key function:
// its type information is then made wherever it is used, and the tool's
// writers, which ask a handle for its kind, link without the unit library's
// network code (the undefined-behaviour sanitizer checks a virtual call's
// type).
// The handle asks; each kind of unit is one implementation, which keeps to
// itself whatever it reads besides the records (the factory, api/kinds.hpp,
// makes it).
class Protocol {
 public:
  virtual ~Protocol() = default;

  // The kind it speaks; kUnknown while that is still to be found.
  virtual UnitKind Kind() const = 0;

  // Reads the wanted records, in the order of RecordSet, into records. A
  // record whose request gets any reply is put in place anew before the
  // reply is read into it, so after a failed read it may be empty or partly
  // filled; after a failed request it is as it was. The first failure ends
  // the read. A record the kind does not have is left as it is. What its
  // first reply said of the unit's interface is LastVerdict() after it.
  virtual boost::asio::awaitable<Error> Read(RecordSet wanted, Records& records) = 0;

  // What the first reply of the last read said of the unit's interface, for
  // the search for a unit's kind; kUnknown before any read.
  ReadResult::Verdict LastVerdict() const { return verdict_; }

  // Writes records.ControlInfo back; the unit must confirm it. `swing` is
  // the louvre code a switch set (ControlInfo::SetSwing), for a kind that
  // writes the louvre apart from the settings the record holds.
  virtual boost::asio::awaitable<Error> WriteControl(const Records& records,
                                                     std::optional<std::int64_t> swing) = 0;

  // What the unit can set besides its control settings, in the mode
  // records.ControlInfo holds (read from wherever the kind keeps it). A kind
  // that keeps no such record has none.
  virtual boost::asio::awaitable<Error> ReadFeatures(const Records& records, Features& out) {
    (void)records;
    out = {};
    co_return Error();
  }

  // Switches one special mode on or off; the unit must confirm it. A kind
  // without special modes refuses.
  virtual boost::asio::awaitable<Error> WriteSpecialMode(const Records& records, SpecialMode mode,
                                                         bool on) {
    (void)records, (void)on;
    co_return refused(NameOf(mode));
  }

  // Caps the power the unit draws at `cap` percent, or ends the cap (0); the
  // unit must confirm it. A kind without demand control refuses.
  virtual boost::asio::awaitable<Error> WriteDemandControl(const Records& records, int cap) {
    (void)records, (void)cap;
    co_return refused("demand");
  }
  // Writes the zones' states of records.Zones back; the unit must confirm
  // it. A kind without zones says so.
  virtual boost::asio::awaitable<Error> WriteZones(const Records& records) {
    (void)records;
    co_return Error::New("this kind of unit has no zones");
  }

  // Whether the kind keeps a clock that ReadClock and WriteClock reach.
  virtual bool HasClock() const { return false; }
  // Reads the unit's clock. A kind without one says so.
  virtual boost::asio::awaitable<Error> ReadClock(ClockInfo& out) {
    (void)out;
    co_return Error::New("this kind of unit has no clock");
  }
  // Sets the unit's clock to the moment utc; the unit must confirm it. A
  // kind without one says so.
  virtual boost::asio::awaitable<Error> WriteClock(std::chrono::system_clock::time_point utc) {
    (void)utc;
    co_return Error::New("this kind of unit has no clock");
  }

  // Closes the kept connection, if any; the next request opens a new one.
  virtual void Close() = 0;

  // A new round of a watch: what the kind does at most once a round (a
  // secure unit's registration) may be done again.
  virtual void NewRound() {}

 protected:
  // The end of a read: its verdict kept, its error given.
  Error told(ReadResult result) {
    verdict_ = result.verdict;
    return std::move(result.err);
  }

 private:
  static Error refused(std::string_view setting) {
    return Error::New("cannot set " + std::string(setting) +
                      ": this kind of unit has no such setting");
  }

  ReadResult::Verdict verdict_ = ReadResult::Verdict::kUnknown;
};

}  // namespace daikin
