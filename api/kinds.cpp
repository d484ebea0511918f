#include "api/kinds.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "api/airbase/protocol.hpp"
#include "api/classic/protocol.hpp"
#include "api/dsiot/protocol.hpp"
#include "api/http/connection.hpp"

namespace daikin {
namespace {

namespace asio = boost::asio;
using Verdict = ReadResult::Verdict;

// A kind that the first read may find, in the order they are tried.
struct Candidate {
  UnitKind kind;
  std::unique_ptr<Protocol> (*make)(std::shared_ptr<http::Transport>);
  // Its cue is the identity (an AirBase unit's /skyfi/common/basic_info),
  // which its first read asks for whatever else it asks.
  bool identityFirst;
};
constexpr std::array<Candidate, 3> kCandidates = {{
    {UnitKind::kClassic, NewClassicProtocol, false},
    {UnitKind::kDsiot, NewDsiotProtocol, false},
    {UnitKind::kAirBase, NewAirBaseProtocol, true},
}};

// The candidates in the order a unit's first read tries them: the
// remembered kind first, then the others as ever.
std::array<const Candidate*, 3> orderOf(UnitKind remembered) {
  std::array<const Candidate*, 3> order{};
  std::size_t next = 0;
  for (const Candidate& candidate : kCandidates) {
    if (candidate.kind == remembered) order[next++] = &candidate;
  }
  for (const Candidate& candidate : kCandidates) {
    if (candidate.kind != remembered) order[next++] = &candidate;
  }
  return order;
}

// A unit whose kind is still to be found: its first read tries the
// candidates over one connection until one of them speaks; that one is the
// unit's protocol from then on, until the unit answers it as one of another
// kind.
class FindingKind final : public Protocol {
 public:
  FindingKind(std::string address, std::shared_ptr<http::Transport> transport, UnitKind remembered)
      : address_(std::move(address)),
        transport_(std::move(transport)),
        order_(orderOf(remembered)) {}

  UnitKind Kind() const override { return found_ ? found_->Kind() : UnitKind::kUnknown; }

  // A kind found reads on. A kind still to be found is the first candidate
  // that is answered with anything but an HTTP error status of another
  // interface, with its verdict; the others are tried only after such a
  // status, and the last failure says what each of them got. Both through
  // one co_await: a unit's read waits in this frame and its kind's alone.
  asio::awaitable<Error> Read(RecordSet wanted, Records& records) override {
    std::unique_ptr<std::array<Error, kCandidates.size()>> failures;
    for (std::size_t next = 0; next < order_.size(); ++next) {
      const Candidate* candidate = found_ ? nullptr : order_[next];
      std::unique_ptr<Protocol> trying = candidate ? candidate->make(transport_) : nullptr;
      Protocol& protocol = trying ? *trying : *found_;
      RecordSet asked = wanted;
      if (candidate && candidate->identityFirst) asked.Identity = true;
      Error err = co_await protocol.Read(asked, records);
      const Verdict verdict = protocol.LastVerdict();
      if (!candidate) {
        // The unit answers as one of another kind now (an adapter updated
        // to the JSON firmware answers 404 on the classic paths): the next
        // read finds its kind anew.
        if (verdict == Verdict::kOther) found_.reset();
        co_return told({std::move(err), verdict});
      }
      if (verdict == Verdict::kSpeaks) {
        found_ = std::move(trying);
        co_return told({std::move(err), verdict});
      }
      if (next == 0 && verdict != Verdict::kOther) co_return told({std::move(err), verdict});
      if (!failures) failures = std::make_unique<std::array<Error, kCandidates.size()>>();
      (*failures)[static_cast<std::size_t>(candidate - kCandidates.data())] = std::move(err);
    }
    co_return told({Error::Naming(fmt::format(
        "{} answers neither the classic, the JSON nor the AirBase interface: {}; {}; {}", address_,
        (*failures)[0], (*failures)[1], (*failures)[2]))});
  }

  asio::awaitable<Error> WriteControl(const Records& records,
                                      std::optional<std::int64_t> swing) override {
    return foundOrClassic().WriteControl(records, swing);
  }
  asio::awaitable<Error> ReadFeatures(const Records& records, Features& out) override {
    return foundOrClassic().ReadFeatures(records, out);
  }
  asio::awaitable<Error> WriteSpecialMode(const Records& records, SpecialMode mode,
                                          bool on) override {
    return foundOrClassic().WriteSpecialMode(records, mode, on);
  }
  asio::awaitable<Error> WriteDemandControl(const Records& records, int cap) override {
    return foundOrClassic().WriteDemandControl(records, cap);
  }
  asio::awaitable<Error> WriteZones(const Records& records) override {
    return foundOrClassic().WriteZones(records);
  }
  bool HasClock() const override { return found_ && found_->HasClock(); }
  asio::awaitable<Error> ReadClock(ClockInfo& out) override {
    return foundOrClassic().ReadClock(out);
  }
  asio::awaitable<Error> WriteClock(std::chrono::system_clock::time_point utc) override {
    return foundOrClassic().WriteClock(utc);
  }

  void Close() override { transport_->Close(); }
  void NewRound() override { transport_->NewRound(); }

 private:
  // Settings made by hand before any read go out as the classic kind's, as
  // ever; the kind stays unknown.
  Protocol& foundOrClassic() {
    if (found_) return *found_;
    if (!classic_) classic_ = NewClassicProtocol(transport_);
    return *classic_;
  }

  std::string address_;
  std::shared_ptr<http::Transport> transport_;
  std::array<const Candidate*, 3> order_;
  std::unique_ptr<Protocol> found_;
  std::unique_ptr<Protocol> classic_;
};

// A unit that cannot be spoken to at all (a secure unit without its key):
// every request fails with why, and none goes out.
class Unreachable final : public Protocol {
 public:
  Unreachable(UnitKind kind, Error why) : kind_(kind), why_(std::move(why)) {}

  UnitKind Kind() const override { return kind_; }
  asio::awaitable<Error> Read(RecordSet, Records&) override { co_return why_; }
  asio::awaitable<Error> WriteControl(const Records&, std::optional<std::int64_t>) override {
    co_return why_;
  }
  asio::awaitable<Error> ReadFeatures(const Records&, Features&) override { co_return why_; }
  asio::awaitable<Error> WriteSpecialMode(const Records&, SpecialMode, bool) override {
    co_return why_;
  }
  asio::awaitable<Error> WriteDemandControl(const Records&, int) override { co_return why_; }
  asio::awaitable<Error> WriteZones(const Records&) override { co_return why_; }
  // Whatever the kind has, asking fails with why.
  bool HasClock() const override { return true; }
  asio::awaitable<Error> ReadClock(ClockInfo&) override { co_return why_; }
  asio::awaitable<Error> WriteClock(std::chrono::system_clock::time_point) override {
    co_return why_;
  }
  void Close() override {}

 private:
  UnitKind kind_;
  Error why_;
};

std::unique_ptr<Protocol> secureProtocol(std::string address, http::Limits limits,
                                         http::Retries retries, const UnitClues& clues,
                                         KeyRing* keys) {
  http::KeyAccess access;
  Error denied = keys ? keys->AccessFor(address, clues, access)
                      : Error::New("needs the key from its adapter's sticker");
  if (denied) return std::make_unique<Unreachable>(UnitKind::kSecure, std::move(denied));
  return NewSecureProtocol(std::move(address), limits, std::move(retries), std::move(access));
}

}  // namespace

std::unique_ptr<Protocol> NewProtocol(std::string address, http::Limits limits,
                                      http::Retries retries, const UnitClues& clues,
                                      KeyRing* keys) {
  const bool secure = clues.Secure ? *clues.Secure : keys && keys->HasKeyFor(address);
  if (clues.Kind == UnitKind::kSecure || (clues.Kind == UnitKind::kUnknown && secure)) {
    return secureProtocol(std::move(address), limits, std::move(retries), clues, keys);
  }
  auto connection = std::make_shared<http::Connection>(address, limits, std::move(retries));
  for (const Candidate& candidate : kCandidates) {
    if (candidate.kind == clues.Kind) return candidate.make(std::move(connection));
  }
  return std::make_unique<FindingKind>(std::move(address), std::move(connection), clues.Remembered);
}

}  // namespace daikin
