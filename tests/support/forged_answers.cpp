#include "tests/support/forged_answers.hpp"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "tests/support/peer_link.hpp"

namespace support {
namespace {

constexpr std::string_view kPayload = "ret=OK,type=aircon,forged=1";
constexpr std::size_t kHeaders = sizeof(ether_header) + sizeof(iphdr) + sizeof(udphdr);

std::uint16_t ipChecksum(const void* header, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(header);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += std::uint32_t(bytes[i] << 8 | bytes[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return htons(static_cast<std::uint16_t>(~sum));
}

// The requester's MAC, address and port, when the frame is a discovery
// request that came in.
struct Request {
  unsigned char mac[6];
  in_addr address;
  std::uint16_t port;  // network order
};

bool readRequest(const unsigned char* frame, std::size_t size, Request& request) {
  if (size < kHeaders) return false;
  ether_header eth;
  iphdr ip;
  udphdr udp;
  std::memcpy(&eth, frame, sizeof eth);
  std::memcpy(&ip, frame + sizeof eth, sizeof ip);
  if (ntohs(eth.ether_type) != ETHERTYPE_IP || ip.ihl != 5 || ip.protocol != IPPROTO_UDP) {
    return false;
  }
  std::memcpy(&udp, frame + sizeof eth + sizeof ip, sizeof udp);
  if (ntohs(udp.dest) != 30050) return false;
  std::memcpy(request.mac, eth.ether_shost, 6);
  request.address.s_addr = ip.saddr;
  request.port = udp.source;
  return true;
}

}  // namespace

ForgedAnswers::ForgedAnswers(const std::string& ns, std::vector<Forgery> forgeries)
    : forgeries_(std::move(forgeries)) {
  support::RunInNamespace(ns, [this] {
    fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_IP));
    ifindex_ = static_cast<int>(if_nametoindex("eth0"));
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "eth0", IFNAMSIZ - 1);
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_IP);
    local.sll_ifindex = ifindex_;
    if (fd_ < 0 || ifindex_ == 0 || ioctl(fd_, SIOCGIFHWADDR, &ifr) != 0 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ADD_FAILURE() << "cannot open a packet socket on eth0: " << std::strerror(errno);
      return;
    }
    std::memcpy(mac_, ifr.ifr_hwaddr.sa_data, 6);
  });
  if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
}

ForgedAnswers::~ForgedAnswers() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

void ForgedAnswers::serve() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    unsigned char in[2048];
    sockaddr_ll from{};
    socklen_t fromSize = sizeof from;
    ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    Request request;
    if (n <= 0 || from.sll_pkttype == PACKET_OUTGOING ||
        !readRequest(in, static_cast<std::size_t>(n), request)) {
      continue;
    }
    for (const auto& forgery : forgeries_) {
      unsigned char out[kHeaders + kPayload.size()] = {};
      ether_header eth{};
      std::memset(eth.ether_dhost, 0xFF, 6);
      if (!forgery.toEveryone) std::memcpy(eth.ether_dhost, request.mac, 6);
      std::memcpy(eth.ether_shost, mac_, 6);
      eth.ether_type = htons(ETHERTYPE_IP);
      iphdr ip{};
      ip.version = 4;
      ip.ihl = 5;
      ip.tot_len = htons(static_cast<std::uint16_t>(sizeof out - sizeof eth));
      ip.ttl = 64;
      ip.protocol = IPPROTO_UDP;
      inet_pton(AF_INET, forgery.source.c_str(), &ip.saddr);
      ip.daddr = forgery.toEveryone ? INADDR_BROADCAST : request.address.s_addr;
      ip.check = ipChecksum(&ip, sizeof ip);
      udphdr udp{};
      udp.source = htons(30050);
      udp.dest = request.port;
      udp.len = htons(static_cast<std::uint16_t>(sizeof udp + kPayload.size()));
      udp.check = 0;  // none, which IPv4 allows
      std::memcpy(out, &eth, sizeof eth);
      std::memcpy(out + sizeof eth, &ip, sizeof ip);
      std::memcpy(out + sizeof eth + sizeof ip, &udp, sizeof udp);
      std::memcpy(out + kHeaders, kPayload.data(), kPayload.size());

      sockaddr_ll to{};
      to.sll_family = AF_PACKET;
      to.sll_ifindex = ifindex_;
      to.sll_halen = 6;
      std::memcpy(to.sll_addr, eth.ether_dhost, 6);
      if (sendto(fd_, out, sizeof out, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) {
        ++sent_;
      }
    }
  }
}

}  // namespace support
