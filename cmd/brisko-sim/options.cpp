#include "cmd/brisko-sim/options.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>

#include "cmd/brisko-sim/query.hpp"

namespace sim {
namespace {

constexpr std::string_view kHelp =
    R"(Usage: brisko-sim [options]

A simulated air-conditioner unit to try brisko on and to test it against. It
serves a unit's local HTTP interface, keeps its control settings, lets the
room readings and today's energy move with time, and with --udp answers
discovery. It serves until SIGINT or SIGTERM.

Endpoints (every reply is one line of comma-separated key=value pairs):
  /common/basic_info        identity: type, ver, rev, name (percent-encoded),
                            mac, adp_kind and the other keys units send
  /aircon/get_control_info  pow, mode, stemp, shum, f_rate, f_dir and the
                            per-mode memories dt1..dt7, dh1..dh7, dfr*, dfd*
  /aircon/set_control_info  GET with pow, mode, stemp and shum (a request
                            without one of them is refused) and optionally
                            f_rate and f_dir (kept when left out); answers
                            ret=OK, or ret=PARAM NG and changes nothing
                            (also for any method but GET)
  /aircon/get_sensor_info   htemp, hhum, otemp, err, cmpfreq
  /aircon/get_day_power_ex  energy per hour in tenths of a kWh, 24 values:
                            curr_day_heat, prev_1day_heat, curr_day_cool,
                            prev_1day_cool
  any other path            HTTP status 404 with ret=NG

Accepted settings: pow 0 or 1; mode 0, 1, 7 (auto), 2 (dehumidify), 3 (cool),
4 (heat), 6 (fan); f_rate A (auto), B (silent) or 3 to 7; f_dir 0 to 3;
stemp with at most one decimal, 18.0-30.0 in auto, 18.0-32.0 in cool and
dehumidify, 10.0-31.0 in heat, 10.0-32.0 in fan; shum 0 to 100. Where the mode
has no target temperature (dehumidify, fan) or humidity (all but dehumidify),
"--", "M" or "N/A" may stand in its place and leaves the remembered value.

Like real units, replies carry placeholders: while the unit is off the
outside temperature reads "-"; in fan mode stemp and shum read "--"; in
dehumidify mode stemp (and dt2) read "M".

The readings and today's energy move on once a minute, following the
settings; the same --seed at the same time of day gives the same run.

Options:
  --listen HOST:PORT       serve HTTP here (default 127.0.0.1:8080). HOST is
                           an IPv4 address or an IPv6 one in brackets; PORT 0
                           takes a free port. The address is printed on
                           standard output at start: "listening on HOST:PORT"
  --udp                    answer every datagram on UDP port 30050 of HOST
                           with the basic_info reply, sent back to the
                           sender's address and port; printed after the HTTP
                           line as "udp listening on HOST:PORT". Broadcasts
                           reach it only when HOST is 0.0.0.0
  --udp-port PORT          the UDP port (implies --udp; 0 takes a free port)
  --name TEXT              the unit's name, any UTF-8 (default "Living room")
  --firmware VERSION       firmware version, such as 1.14.88 (the default);
                           sent as ver=1_14_88
  --revision TEXT          firmware revision, letters and digits (default
                           4F2A9C1)
  --protocol NAME          classic (the default) or dsiot: the JSON interface
                           of adapters on firmware 2.8 and later, POST
                           /dsiot/multireq only (404 on every other path),
                           and their discovery answer (type=GPF)
  --mac HEX                twelve hex digits, ":" or "-" between them allowed
                           (default: made from the seed)
  --seed N                 seed for the readings and the energy history, so
                           that a run can be repeated (default: random; shown
                           with --verbose)
  --mode-placeholders=off  send plain numbers in place of the placeholders
  --state QUERY            initial control settings as a set_control_info
                           query, checked the same way; keys left out keep
                           their defaults, which are
                           pow=1&mode=3&stemp=24.0&shum=0&f_rate=A&f_dir=0
  --fault ENDPOINT=KIND    inject a fault (see below); may be repeated
  --verbose                log every request line to standard error
  -h, --help               show this help

Faults: ENDPOINT is a path, such as /aircon/get_sensor_info, or * for every
path. KIND is one of:
  ret=TEXT                 answer ret=TEXT in place of ret=OK
  no-ret                   leave ret out of the answer
  body=TEXT                answer exactly TEXT as the body
  status=N                 answer with HTTP status N (100-999)
  delay=MS                 wait MS milliseconds before answering
  hang                     read the request and never answer
  close                    read the request, then close the connection
  huge                     answer with a body that never ends
  idle-close=MS            after answering, close the kept-alive connection
                           when no new request comes within MS milliseconds
Several faults combine; a later value of the same kind wins. The unit still
carries out every request it reads (a valid set_control_info is applied);
faults change only what goes back.

Connections: one at a time, as units serve them (a second connection waits
until the first is closed); kept alive as HTTP/1.1 asks, and closed after
30 seconds without a request. Requests whose line and headers pass 8 KiB,
or whose body passes 64 KiB, are refused with status 431 or 413.

Try it:
  brisko-sim --listen 127.0.0.1:8080 &
  brisko status --address 127.0.0.1:8080
  brisko on --address 127.0.0.1:8080 --temperature 22.5 --mode 3
)";

bool isIpAddress(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

template <typename T>
std::optional<T> parseUnsigned(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

brisko::Error parseListen(std::string_view text, Options& options) {
  auto bad = [&] {
    return brisko::Error::New(fmt::format("invalid --listen \"{}\": want HOST:PORT", text));
  };
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return bad();
  std::string host(text.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.find(':') == std::string::npos) return bad();
  } else if (host.find(':') != std::string::npos) {
    return bad();
  }
  auto port = parseUnsigned<uint16_t>(text.substr(colon + 1));
  if (!isIpAddress(host) || !port) return bad();
  options.listen_host = host;
  options.listen_port = *port;
  return {};
}

bool allOf(std::string_view text, const std::function<bool(unsigned char)>& accept) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return accept(static_cast<unsigned char>(c));
  });
}

brisko::Error parseFirmware(std::string_view text, Options& options) {
  if (!allOf(text,
             [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; })) {
    return brisko::Error::New(fmt::format("invalid --firmware \"{}\"", text));
  }
  std::string version(text);
  std::replace(version.begin(), version.end(), '.', '_');
  options.identity.firmware = version;
  return {};
}

brisko::Error parseMac(std::string_view text, Options& options) {
  std::string mac;
  for (char c : text) {
    if (c == ':' || c == '-') continue;
    mac += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (mac.size() != 12 || !allOf(mac, [](unsigned char c) { return std::isxdigit(c) != 0; })) {
    return brisko::Error::New(fmt::format("invalid --mac \"{}\": want twelve hex digits", text));
  }
  options.identity.mac = mac;
  return {};
}

brisko::Error parseState(std::string_view text, Options& options) {
  auto query = ParseQuery(text);
  if (!query || !ApplyControl(options.settings, *query, Missing::kKeep)) {
    return brisko::Error::New(fmt::format("invalid --state \"{}\"", text));
  }
  return {};
}

using Handler = std::function<brisko::Error(std::string_view, Options&)>;

struct OptionEntry {
  std::string_view name;
  bool takes_value;
  Handler apply;
};

const std::vector<OptionEntry>& optionTable() {
  static const std::vector<OptionEntry> table = {
      {"--listen", true, parseListen},
      {"--udp", false,
       [](std::string_view, Options& o) {
         o.udp = true;
         return brisko::Error();
       }},
      {"--udp-port", true,
       [](std::string_view v, Options& o) {
         auto port = parseUnsigned<uint16_t>(v);
         if (!port) return brisko::Error::New(fmt::format("invalid --udp-port \"{}\"", v));
         o.udp = true;
         o.udp_port = *port;
         return brisko::Error();
       }},
      {"--name", true,
       [](std::string_view v, Options& o) {
         o.identity.name = std::string(v);
         return brisko::Error();
       }},
      {"--firmware", true, parseFirmware},
      {"--revision", true,
       [](std::string_view v, Options& o) {
         if (!allOf(v, [](unsigned char c) { return std::isalnum(c) != 0; })) {
           return brisko::Error::New(fmt::format("invalid --revision \"{}\"", v));
         }
         o.identity.revision = std::string(v);
         return brisko::Error();
       }},
      {"--mac", true, parseMac},
      {"--protocol", true,
       [](std::string_view v, Options& o) {
         if (v != "classic" && v != "dsiot") {
           return brisko::Error::New(
               fmt::format("invalid --protocol \"{}\": want classic or dsiot", v));
         }
         o.identity.protocol = v == "dsiot" ? Protocol::kDsiot : Protocol::kClassic;
         return brisko::Error();
       }},
      {"--seed", true,
       [](std::string_view v, Options& o) {
         o.seed = parseUnsigned<uint64_t>(v);
         if (!o.seed) return brisko::Error::New(fmt::format("invalid --seed \"{}\"", v));
         return brisko::Error();
       }},
      {"--mode-placeholders", true,
       [](std::string_view v, Options& o) {
         if (v != "on" && v != "off") {
           return brisko::Error::New(
               fmt::format("invalid --mode-placeholders \"{}\": want on or off", v));
         }
         o.placeholders = v == "on";
         return brisko::Error();
       }},
      {"--state", true, parseState},
      {"--fault", true, [](std::string_view v, Options& o) { return o.faults.Add(v); }},
      {"--verbose", false,
       [](std::string_view, Options& o) {
         o.verbose = true;
         return brisko::Error();
       }},
      {"--help", false,
       [](std::string_view, Options& o) {
         o.help = true;
         return brisko::Error();
       }},
      {"-h", false,
       [](std::string_view, Options& o) {
         o.help = true;
         return brisko::Error();
       }},
  };
  return table;
}

}  // namespace

brisko::Error ParseOptions(const std::vector<std::string_view>& args, Options& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    size_t eq = arg.find('=');
    std::string_view name = arg.substr(0, eq);
    const auto& table = optionTable();
    auto entry =
        std::find_if(table.begin(), table.end(), [&](const auto& s) { return s.name == name; });
    if (!arg.starts_with("-") || entry == table.end()) {
      return brisko::Error::New(fmt::format("unknown option \"{}\"", arg));
    }
    std::string_view value;
    if (eq != std::string_view::npos) {
      if (!entry->takes_value) {
        return brisko::Error::New(fmt::format("option {} takes no value", name));
      }
      value = arg.substr(eq + 1);
    } else if (entry->takes_value) {
      if (i + 1 == args.size()) {
        return brisko::Error::New(fmt::format("option {} needs a value", name));
      }
      value = args[++i];
    }
    if (auto err = entry->apply(value, options)) return err;
  }
  return {};
}

std::string_view HelpText() { return kHelp; }

}  // namespace sim
