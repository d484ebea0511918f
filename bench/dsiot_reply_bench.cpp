// What reading a JSON unit's reply costs in the process, CPU time and peak
// heap, for the replies at the body bound that a peer may send: 1 MiB of
// empty objects (refused at the value bound) and 1 MiB of properties with
// the longest names, as deep as the depth bound allows (read whole); and a
// unit's own status, for scale.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "api/dsiot/message.hpp"
#include "api/dsiot/records.hpp"

namespace {

// The heap in use, and its highest mark since the last reset; every
// allocation of the process goes through the operators below.
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void allocated(void* block) {
  std::size_t now = live += malloc_usable_size(block);
  std::size_t high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
}

}  // namespace

// GCC takes the free() in a replaced operator delete for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  void* block = std::malloc(std::max<std::size_t>(size, 1));
  if (block == nullptr) throw std::bad_alloc();
  allocated(block);
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  live -= malloc_usable_size(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

#pragma GCC diagnostic pop

namespace {

const std::string kHead =
    R"({"responses":[{"fr":"/dsiot/edge/adr_0100.dgc_status","pc":{"pn":"dgc_status","pch":[)";
const std::string kTail = R"(]},"rsc":2000}]})";

// Children added to the tree until the body is as large as the bound
// takes; child(i) is the i-th.
template <class Child>
std::string filledTo(const std::string& open, Child child, const std::string& close) {
  std::string body = kHead + open;
  const std::size_t room = daikin::dsiot::kMaxBodyBytes - close.size() - kTail.size();
  for (std::size_t i = 0;; ++i) {
    // append: "," + text trips GCC 12's -Wrestrict at -O3
    std::string next = std::string(i == 0 ? "" : ",").append(child(i));
    if (body.size() + next.size() > room) break;
    body += next;
  }
  return body + close + kTail;
}

std::string emptyObjects() {
  return filledTo(
      "", [](std::size_t) { return std::string("{}"); }, "");
}

// A 64-byte name ending in the number.
std::string longName(std::size_t number) {
  std::string digits = std::to_string(number);
  return std::string(daikin::dsiot::kMaxNameBytes - digits.size(), 'n') + digits;
}

// Twelve branches of 64-byte names, then leaves of distinct 64-byte names:
// 13,000 paths of 844 bytes, none of them one brisko reads.
std::string longPaths() {
  std::string open;
  std::string close;
  for (std::size_t i = 0; i < 12; ++i) {
    open.append(R"({"pn":")").append(longName(i)).append(R"(","pch":[)");
    close += "]}";
  }
  auto leaf = [](std::size_t i) {
    return std::string(R"({"pn":")").append(longName(i)).append(R"(","pv":1})");
  };
  return filledTo(open, leaf, close);
}

// A unit cooling, as the indoor unit answers a status read.
std::string unitStatus() {
  return kHead +
         R"({"pn":"e_1002","pt":1,"pch":[{"pn":"e_A002","pt":1,"pch":[{"pn":"p_01","pt":2,)"
         R"("pv":"01","md":{"pt":"b","st":1,"mi":"00","mx":"01"}}]},{"pn":"e_3001","pt":1,)"
         R"("pch":[{"pn":"p_01","pt":2,"pv":"0200","md":{"pt":"b","st":0,"mi":null,)"
         R"("mx":"2F00"}},{"pn":"p_02","pt":2,"pv":"32","md":{"pt":"b","st":245,"mi":"24",)"
         R"("mx":"40"}},{"pn":"p_09","pt":2,"pv":"0A00","md":{"pt":"b","st":0,"mi":null,)"
         R"("mx":"F80C"}},{"pn":"p_05","pt":2,"pv":"00000000"},{"pn":"p_06","pt":2,)"
         R"("pv":"000000"}]},{"pn":"e_A00B","pt":1,"pch":[{"pn":"p_01","pt":3,"pv":"16"},)"
         R"({"pn":"p_02","pt":3,"pv":"37"}]}]})" +
         kTail;
}

void read(benchmark::State& state, const std::string& body, bool refused) {
  std::vector<daikin::dsiot::Answer> answers;
  std::size_t highest = 0;
  for (auto _ : state) {
    const std::size_t before = live.load();
    peak = before;
    daikin::Error err = daikin::dsiot::parseReply(body, daikin::dsiot::readLeaves(), answers);
    if (bool(err) != refused) state.SkipWithError(err ? err.Message().c_str() : "not refused");
    benchmark::DoNotOptimize(answers);
    highest = std::max(highest, peak.load() - before);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.counters["peak_heap_MiB"] = static_cast<double>(highest) / (1 << 20);
}

void BM_EmptyObjects(benchmark::State& state) { read(state, emptyObjects(), true); }
BENCHMARK(BM_EmptyObjects)->Unit(benchmark::kMillisecond);

void BM_LongPaths(benchmark::State& state) { read(state, longPaths(), false); }
BENCHMARK(BM_LongPaths)->Unit(benchmark::kMillisecond);

void BM_UnitStatus(benchmark::State& state) { read(state, unitStatus(), false); }
BENCHMARK(BM_UnitStatus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
