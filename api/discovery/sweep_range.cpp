#include "api/discovery/sweep_range.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include <fmt/format.h>

#include "pkg/text/dotted_quad.hpp"

namespace daikin {
namespace {

using detail::numberOf;

Ipv4Address addressOf(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

std::uint32_t maskOf(int prefixLength) {
  return prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
}

// The first and the last address of the range, as numbers.
std::pair<std::uint32_t, std::uint32_t> boundsOf(const SweepRange& range) {
  std::uint32_t first = numberOf(range.network);
  return {first, first | ~maskOf(range.prefixLength)};
}

// RFC 1918's private networks, RFC 6598's shared address space (carrier-grade
// NAT, which some container and VPN networks use) and link-local addresses.
struct Block {
  std::uint32_t network;
  int prefixLength;
};
constexpr Block kPrivateBlocks[] = {
    {10u << 24, 8},
    {172u << 24 | 16u << 16, 12},
    {192u << 24 | 168u << 16, 16},
    {100u << 24 | 64u << 16, 10},
    {169u << 24 | 254u << 16, 16},
};
constexpr std::string_view kPrivateBlocksText =
    "10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 100.64.0.0/10, 169.254.0.0/16";

bool isPrivate(const SweepRange& range) {
  std::uint32_t network = numberOf(range.network);
  return std::any_of(std::begin(kPrivateBlocks), std::end(kPrivateBlocks), [&](const Block& b) {
    return range.prefixLength >= b.prefixLength && (network & maskOf(b.prefixLength)) == b.network;
  });
}

std::optional<int> parsePrefixLength(std::string_view text) {
  if (text.empty() || text.size() > 2 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  // from_chars takes a sign, which a prefix length has not.
  if (text[0] < '0' || text[0] > '9') return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 32) return std::nullopt;
  return value;
}

Error checkOne(const SweepRange& range) {
  if (!isPrivate(range)) {
    return Error::New(
        fmt::format("not a private range: only private ranges are swept ({})", kPrivateBlocksText));
  }
  if (range.Size() > kMaxSweptAddresses) {
    return Error::New(fmt::format("a /{} holds {} addresses: a range holds at most {} (a /20)",
                                  range.prefixLength, range.Size(), kMaxSweptAddresses));
  }
  return {};
}

}  // namespace

detail::Subnet SweepRange::AsSubnet() const { return {network, addressOf(maskOf(prefixLength))}; }

std::uint32_t SweepRange::Size() const {
  // A /0 holds 2^32 addresses, one more than the type holds; it is never
  // private, and the most the type can say is enough to refuse it.
  if (prefixLength == 0) return ~std::uint32_t{0};
  return std::uint32_t{1} << (32 - prefixLength);
}

std::string SweepRange::Text() const {
  return fmt::format("{}.{}.{}.{}/{}", network[0], network[1], network[2], network[3],
                     prefixLength);
}

std::pair<SweepRange, Error> ParseSweepRange(std::string_view text) {
  Error malformed = Error::New("not an IPv4 network written A.B.C.D/N");
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {{}, malformed};
  auto address = text::ParseDottedQuad(text.substr(0, slash));
  auto length = parsePrefixLength(text.substr(slash + 1));
  if (!address || !length) return {{}, malformed};
  SweepRange range{.network = addressOf(numberOf(*address) & maskOf(*length)),
                   .prefixLength = *length};
  if (Error err = checkOne(range)) return {{}, err};
  return {range, {}};
}

std::size_t AddressesIn(std::span<const SweepRange> ranges) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  spans.reserve(ranges.size());
  for (const SweepRange& range : ranges) spans.push_back(boundsOf(range));
  // Two networks either nest or do not meet at all: with the larger of two
  // that start alike first, a range that starts within the last one
  // counted lies inside it.
  std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  std::size_t total = 0;
  std::uint64_t countedUpTo = 0;  // one past the last address counted
  for (auto [first, last] : spans) {
    if (first < countedUpTo) continue;
    total += std::size_t{last} - first + 1;
    countedUpTo = std::uint64_t{last} + 1;
  }
  return total;
}

Error CheckSweepRanges(std::span<const SweepRange> ranges) {
  for (const SweepRange& range : ranges) {
    if (Error err = checkOne(range)) return Error::New(range.Text() + ": " + err.Message());
  }
  std::size_t total = AddressesIn(ranges);
  if (total > kMaxSweptAddresses) {
    return Error::New(
        fmt::format("the ranges hold {} addresses together: at most {} are swept in all", total,
                    kMaxSweptAddresses));
  }
  return {};
}

namespace detail {

std::uint32_t numberOf(const Ipv4Address& a) {
  return std::uint32_t{a[0]} << 24 | std::uint32_t{a[1]} << 16 | std::uint32_t{a[2]} << 8 |
         std::uint32_t{a[3]};
}

std::vector<Ipv4Address> sweptAddresses(std::span<const SweepRange> ranges) {
  std::vector<Ipv4Address> addresses;
  std::unordered_set<std::uint32_t> seen;
  for (const SweepRange& range : ranges) {
    auto [first, last] = boundsOf(range);
    if (range.prefixLength < 31) {
      ++first;
      --last;
    }
    for (std::uint64_t n = first; n <= last; ++n) {
      if (seen.insert(static_cast<std::uint32_t>(n)).second) {
        addresses.push_back(addressOf(static_cast<std::uint32_t>(n)));
      }
    }
  }
  return addresses;
}

}  // namespace detail
}  // namespace daikin
