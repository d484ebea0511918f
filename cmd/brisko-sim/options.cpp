#include "cmd/brisko-sim/options.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "cmd/brisko-sim/airbase_endpoint.hpp"
#include "cmd/brisko-sim/kinds.hpp"
#include "cmd/brisko-sim/query.hpp"

namespace sim {
namespace {

using brisko::Error;

constexpr std::string_view kDescription =
    R"(A simulated air-conditioner unit to try brisko on and to test it against. It
serves a unit's local HTTP interface, keeps its control settings, lets the
room readings and today's energy move with time, and with --udp answers
discovery. It serves until SIGINT or SIGTERM.)";

constexpr std::string_view kEpilogue =
    R"(Endpoints (every reply is one line of comma-separated key=value pairs):
  /common/basic_info        identity: type, ver, rev, name (percent-encoded),
                            mac, adp_kind, radio1 (the Wi-Fi signal in dBm)
                            and the other keys units send
  /aircon/get_control_info  pow, mode, stemp, shum, f_rate, f_dir and the
                            per-mode memories dt1..dt7, dh1..dh7, dfr*, dfd*
  /aircon/set_control_info  GET (or POST, see --get-only) with pow, mode
                            and stemp (a request without one of them is
                            refused) and optionally shum, f_rate and f_dir
                            (kept when left out); answers ret=OK, or
                            ret=PARAM NG and changes nothing (also for any
                            other method)
  /aircon/get_sensor_info   htemp, hhum, otemp, err, cmpfreq, mompow (the
                            power drawn in tenths of a kW)
  /aircon/get_day_power_ex  energy per hour in tenths of a kWh, 24 values:
                            curr_day_heat, prev_1day_heat, curr_day_cool,
                            prev_1day_cool
  /aircon/get_week_power    today_runtime (minutes on today) and datas, the
                            last 7 days in Wh, oldest first
  /aircon/get_week_power_ex s_dayw (0 Sunday) and week_heat, week_cool: the
                            last 14 days in tenths of a kWh, today first
  /aircon/get_year_power    previous_year and this_year by month in kWh
  /aircon/get_year_power_ex curr_year_heat, prev_year_heat, curr_year_cool,
                            prev_year_cool by month in tenths of a kWh
  /aircon/get_model_info    model, type, pv, cpv and the feature flags
                            (en_frate, en_fdir, s_fdir ...), never changing
  /aircon/get_demand_control  type, en_demand, mode, max_pow and the
                            schedule's keys
  /aircon/set_demand_control  GET with en_demand=0, or en_demand=1 with
                            mode 0, 1 or 2 and max_pow 40 to 100 in steps
                            of 5 (type=1 as clients send it, or none)
  /aircon/set_special_mode  GET with spmode_kind (0 streamer, 1 powerful,
                            2 econo) and set_spmode (0 or 1), or with
                            en_streamer (0 or 1); answers ret=OK and adv,
                            the modes now on
  /common/get_datetime      the unit's clock (see Clock): sta, cur and
                            the zone's keys
  /common/notify_date_time  GET with date=YYYY/MM/DD and time=HH:MM:SS
                            (zone=GMT): tells a unit without a clock the
                            time; answers ret=OK
  /common/get_holiday       en_hol, away mode (also in basic_info)
  /common/set_holiday       GET with en_hol=1 (away) or 0
  /common/get_remote_method (also under /aircon) method, notice_ip_int,
                            notice_sync_int
  any other path            HTTP status 404 with ret=NG

With --protocol airbase the unit serves the classic endpoints under /skyfi,
in an AirBase adapter's own codes (every other path is 404 with an empty
body):
  /skyfi/common/basic_info        as /common/basic_info
  /skyfi/common/get_datetime      as /common/get_datetime
  /skyfi/common/notify_date_time  as /common/notify_date_time
  /skyfi/aircon/get_control_info  pow, mode (0 fan, 1 heat, 2 cool, 3 auto,
                                  7 dry), operate (in auto: 1 heats, 2
                                  cools), stemp in whole degrees (-- in fan
                                  and dry), f_rate (1 low, 3 mid, 5 high),
                                  f_auto, f_airside, f_dir and the memories
                                  dt1..dt3, dfr0..dfr3, auto0..auto3,
                                  airside0..airside3, dfd0..dfd3, dfd7; no
                                  shum
  /skyfi/aircon/set_control_info  GET with pow, mode, f_rate (one of 0, 1, 3,
                                  5; 0 or f_auto=1 is the automatic fan) and
                                  stemp, checked as the classic ones;
                                  f_auto, f_airside, f_dir kept when left
                                  out; shum and lpw taken and ignored
  /skyfi/aircon/get_sensor_info   htemp, otemp, err, cmpfreq; no hhum and,
                                  as its model says (en_mompow=0), no
                                  mompow
  /skyfi/aircon/get_model_info    frate_steps=3, en_frate_auto=1, en_dry=1,
                                  en_linear_zone=0, en_zone (the zones of
                                  --zones) and the other feature flags
  /skyfi/aircon/get_zone_setting  zone_name and zone_onoff, 8 slots ("-"
                                  unused), every byte of the names and each
                                  ";" percent-encoded
  /skyfi/aircon/set_zone_setting  GET with both lists, which decoded once
                                  must be the names as sent and eight 0 or
                                  1; anything else, such as a list encoded
                                  twice, is ret=PARAM NG
--state takes the classic codes there too, with the fans A, 3, 5 and 7.

With --protocol dsiot the unit serves only POST /dsiot/multireq (404 on
every other path, 405 for another method): a JSON list of requests, each a
read (op 2) or a write (op 3), at most 32, answered as application/json.
It reads /dsiot/edge.adp_i, edge.adp_d, edge.dev_i, and under /dsiot/edge/
adr_0100.dgc_status, adr_0200.dgc_status, adr_0100.i_power.week_power and
adr_0100.i_power.year_power; "?filter=pv,pt,md" names what each property
carries (without it: pt and pv). The outdoor tree holds the outside
temperature, the compressor (e_2006: p_01 running, p_04 its frequency in
Hz, two bytes) and powerful. A write to adr_0100.dgc_status or
adr_0200.dgc_status is taken whole or refused whole; a leaf the unit does
not have is left alone, a path it does not have is rsc 4041.

Clock: the unit keeps the host's local time when it starts, or the one
--clock names (--clock 2027-01-04T12:00:00), and moves on with the time
that passes; its energy history goes with it, each day booked under the
date it ended on. With --clock unset the unit never learnt the time, as an
adapter kept from its maker's cloud: get_datetime answers sta=0 and cur=-,
and every energy read (get_day_power_ex, get_week_power and the others)
only ret=NG, until a notify_date_time with a date and time of that form
sets the clock (sta=1). A set clock says sta=2. --protocol dsiot has no
clock to read or set, and --clock unset is refused there.

Features: --caps sets the keys of get_model_info that say what the unit
can set besides power, mode, targets and fan rate, and the unit keeps to
them: s_fdir, the louvre's swing axes (0 none, 1 vertical, 2 horizontal,
3 both: an f_dir outside them is refused); en_fdir 0, no louvre setting at
all; dmnd 0, no demand control (set_demand_control refused); en_spmode 0,
no special modes; a unit without an axis, demand control or special modes
takes a write of them and changes nothing. Powerful and econo do not start
while the unit is off, one of them on ends the other, switching off ends
both, and powerful ends by itself after 20 minutes; get_control_info's adv
shows what is on ("2" powerful, "12" econo, "13" streamer, joined by "/").
With --louvre split the louvre is f_dir_ud and f_dir_lr ("S" swings, "0"
still) with the memories ndfd1..ndfd6; an f_dir is taken for both. With
--protocol dsiot the indoor tree holds each mode's louvre leaves of the
axes s_fdir names (four bytes vertical, three horizontal; either width is
taken, first byte 0F swinging, 00 still, any other a position such as
17000000 or 10000000) and, unless en_spmode is 0, econo (e_1002/e_3003/p_24)
and powerful, "00" or "01": in the outdoor tree (e_1003/e_3002/p_44), or
with --powerful-leaf indoor in the indoor one (e_1002/e_3002/p_44);
--verbose logs the leaves of each write.

With --protocol secure the unit serves the classic endpoints over HTTPS
only, as the adapters that need a key do (BRP072C): a certificate made at
start (self-signed, RSA 1024, signed with SHA-1), TLS 1.2 with
ECDHE-RSA-AES128-GCM-SHA256 over P-256 and RSA+SHA1 handshake signatures
at security level 0, whatever the system's OpenSSL configuration says, so
that a client at OpenSSL's default level fails the handshake. Every
request needs an X-Daikin-uuid header of 32 lower-case hex digits that
/common/register_terminal?key=KEY has registered (answered ret=OK); any
other request gets 403. Replies are HTTP/1.0 and end the connection unless
--keep-alive. Its discovery answer and basic_info carry en_secure=1.
--verbose logs each handshake, full or resumed, with the counts so far.
With --state-dir the key and certificate are kept across starts; the
registrations never are: a start, and SIGUSR1 while it runs, forget them
all, as an adapter that is reset does.

Accepted settings: pow 0 or 1; mode 0, 1, 7 (auto), 2 (dehumidify), 3 (cool),
4 (heat), 6 (fan); f_rate A (auto), B (silent) or 3 to 7; f_dir 0 to 3;
stemp with at most one decimal, 18.0-30.0 in auto, 18.0-32.0 in cool and
dehumidify, 10.0-31.0 in heat, 10.0-32.0 in fan; shum 0 to 100. Where the mode
has no target temperature (dehumidify, fan) or humidity (all but dehumidify),
"--", "M" or "N/A" may stand in its place and leaves the remembered value;
so may "AUTO" for the humidity of the auto modes.
Without --state the unit starts as
pow=1&mode=3&stemp=24.0&shum=0&f_rate=A&f_dir=0.

Like real units, replies carry placeholders: while the unit is off the
outside temperature reads "-"; in fan mode stemp and shum read "--"; in
dehumidify mode stemp (and dt2) read "M"; the auto modes' humidity memories
dh1 and dh7 read "AUTO".

The readings and today's energy move on once a minute, following the
settings; earlier days and months come from the seed and the date. The same
--seed at the same time of day gives the same run.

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

Connections: one request at a time, as units serve them, in the order they
arrive whole; a request that arrives while another is in progress waits
until that one is answered. A request must arrive whole within 2 seconds of
its first byte, else its connection is closed. A connection is kept alive as
HTTP/1.1 asks, and closed after 30 seconds without a request; once it is
idle, a request on another connection is served at once, and the idle one's
next request is its last (answered with "Connection: close"). Requests
whose line and headers pass 8 KiB, or whose body passes 64 KiB, are refused
with status 431 or 413.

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

bool allOf(std::string_view text, auto accept) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return accept(static_cast<unsigned char>(c));
  });
}

Error parseListen(std::string_view text, Options& options) {
  auto bad = [] { return Error::New("want HOST:PORT"); };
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

Error parseUdpPort(std::string_view text, Options& options) {
  auto port = parseUnsigned<uint16_t>(text);
  if (!port) return Error::New("want a port, 0 to 65535");
  options.udp = true;
  options.udp_port = *port;
  return {};
}

Error parseName(std::string_view text, Options& options) {
  options.identity.name = std::string(text);
  return {};
}

Error parseFirmware(std::string_view text, Options& options) {
  if (!allOf(text,
             [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; })) {
    return Error::New("want letters, digits, \".\", \"_\" or \"-\"");
  }
  std::string version(text);
  std::replace(version.begin(), version.end(), '.', '_');
  options.identity.firmware = version;
  options.firmware_given = true;
  return {};
}

Error parseRevision(std::string_view text, Options& options) {
  if (!allOf(text, [](unsigned char c) { return std::isalnum(c) != 0; })) {
    return Error::New("want letters and digits");
  }
  options.identity.revision = std::string(text);
  return {};
}

Error parseMac(std::string_view text, Options& options) {
  std::string mac;
  for (char c : text) {
    if (c == ':' || c == '-') continue;
    mac += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (mac.size() != 12 || !allOf(mac, [](unsigned char c) { return std::isxdigit(c) != 0; })) {
    return Error::New("want twelve hex digits");
  }
  options.identity.mac = mac;
  return {};
}

Error parseSeed(std::string_view text, Options& options) {
  options.seed = parseUnsigned<uint64_t>(text);
  if (!options.seed) return Error::New("want a decimal number below 2^64");
  return {};
}

Error parsePlaceholders(std::string_view text, Options& options) {
  if (text != "on" && text != "off") {
    return Error::New("want on or off");
  }
  options.placeholders = text == "on";
  return {};
}

Error parseProtocol(std::string_view text, Options& options) {
  std::optional<Protocol> protocol = ProtocolNamed(text);
  if (!protocol) return Error::New("want classic, dsiot, secure or airbase");
  options.identity.protocol = *protocol;
  return {};
}

Error parseKey(std::string_view text, Options& options) {
  bool digits = text.size() == 13 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return Error::New("want the 13 digits of an adapter's sticker");
  options.key = text;
  return {};
}

// "Living,Kitchen,Bed 2": up to eight names of any UTF-8 text but ",", each
// but the unused mark "-" once.
Error parseZones(std::string_view text, Options& options) {
  std::vector<std::string> zones;
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    zones.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  bool named = std::all_of(zones.begin(), zones.end(),
                           [](const std::string& zone) { return !zone.empty() && zone != "-"; });
  if (zones.size() > kZoneSlots || !named) {
    return Error::New(fmt::format("want up to {} names separated by \",\"", kZoneSlots));
  }
  options.zones = std::move(zones);
  return {};
}

Error parseCaps(std::string_view text, Options& options) { return ParseCaps(text, options.model); }

Error parseLouvre(std::string_view text, Options& options) {
  if (text != "combined" && text != "split") return Error::New("want combined or split");
  options.model.split_louvre = text == "split";
  return {};
}

Error parseClock(std::string_view text, Options& options) {
  options.clock_start.reset();
  if (auto time = ParseLocalTime(text)) {
    options.clock = ClockState::kSet;
    options.clock_start = time;
    return {};
  }
  if (text != "set" && text != "unset") {
    return Error::New("want set, unset or a local time YYYY-MM-DDTHH:MM:SS");
  }
  options.clock = text == "set" ? ClockState::kSet : ClockState::kUnset;
  return {};
}

Error parseStateDir(std::string_view text, Options& options) {
  if (!text.starts_with('/')) return Error::New("want an absolute path");
  options.state_dir = text;
  return {};
}

Error parsePowerfulLeaf(std::string_view text, Options& options) {
  if (text != "indoor" && text != "outdoor") return Error::New("want indoor or outdoor");
  options.model.powerful_indoor = text == "indoor";
  return {};
}

Error parseState(std::string_view text, Options& options) {
  auto query = ParseQuery(text);
  if (!query || !ApplyControl(options.settings, *query, Missing::kKeep)) {
    return Error::New("want a set_control_info query of settings the unit takes");
  }
  return {};
}

// What only an AirBase unit takes, checked once the whole line is read.
Error checkProtocol(const Options& options) {
  if (NeedsKey(options.identity.protocol) != !options.key.empty()) {
    return Error::New("--key goes with --protocol secure, and only there");
  }
  // No JSON unit's clock is known.
  if (options.identity.protocol == Protocol::kDsiot && options.clock == ClockState::kUnset) {
    return Error::New("--clock unset needs a unit with a clock: classic, secure or airbase");
  }
  if (options.identity.protocol != Protocol::kSecure && !options.state_dir.empty()) {
    return Error::New("--state-dir goes with --protocol secure");
  }
  if (options.identity.protocol != Protocol::kAirBase) {
    if (!options.zones.empty()) return Error::New("--zones needs --protocol airbase");
    return {};
  }
  if (auto err = CheckAirBaseSettings(options.settings)) {
    return Error::New(fmt::format("--state: {}", err));
  }
  return {};
}

// An option whose every value goes through parse into options.
cli::Option option(std::string name, std::string value_name, std::string usage,
                   Error (*parse)(std::string_view, Options&), Options& options,
                   std::string default_text = {}) {
  cli::Option made = cli::TakingOption(
      std::move(name), std::move(value_name), std::move(usage),
      [parse, &options](std::string_view value) { return parse(value, options); });
  made.default_text = std::move(default_text);
  return made;
}

}  // namespace

cli::Command SimCommand(Options& o, std::function<int()> run) {
  return cli::Command{
      .use = "brisko-sim",
      .summary = "A simulated Daikin air-conditioner unit",
      .description = std::string(kDescription),
      .epilogue = std::string(kEpilogue),
      .args = cli::NoArgs(),
      .run =
          [run = std::move(run), &o](const cli::Command&, const std::vector<std::string>&) {
            if (!o.firmware_given) o.identity.firmware = DefaultFirmware(o.identity.protocol);
            if (auto err = checkProtocol(o)) {
              fmt::print(stderr, "brisko-sim: {}\n", err);
              return 1;
            }
            return run();
          },
      .options =
          {
              option("listen", "HOST:PORT",
                     "serve HTTP here: HOST an IPv4 address or an\n"
                     "IPv6 one in brackets, PORT 0 a free port;\n"
                     "printed at start as \"listening on\n"
                     "HOST:PORT\"",
                     parseListen, o, fmt::format("{}:{}", o.listen_host, o.listen_port)),
              cli::BoolOption("udp", '\0',
                              "answer every datagram on UDP port 30050 of\n"
                              "HOST with the basic_info reply, sent back to\n"
                              "the sender; printed after the HTTP line as\n"
                              "\"udp listening on HOST:PORT\". Broadcasts\n"
                              "reach it only when HOST is 0.0.0.0",
                              &o.udp),
              option("udp-port", "PORT", "the UDP port (implies --udp; 0 takes a\nfree port)",
                     parseUdpPort, o, std::to_string(o.udp_port)),
              option("name", "TEXT", "the unit's name, any UTF-8 text, sent\npercent-encoded",
                     parseName, o, o.identity.name),
              option("firmware", "VERSION",
                     "firmware version, sent with \"_\" in place\n"
                     "of \".\" (default: 1.14.88, or 2.8.0 with\n"
                     "--protocol dsiot)",
                     parseFirmware, o),
              option("revision", "TEXT", "firmware revision: letters and\ndigits", parseRevision, o,
                     o.identity.revision),
              option("protocol", "NAME",
                     "the local interface: classic, or dsiot, the\n"
                     "JSON of adapters on firmware 2.8 and later\n"
                     "(POST /dsiot/multireq only, 404 on every\n"
                     "other path, and their discovery\n"
                     "answer), secure, the classic endpoints\n"
                     "over HTTPS (--key), or airbase, an AirBase\n"
                     "adapter's codes under /skyfi (404 on every\n"
                     "other path)",
                     parseProtocol, o, "classic"),
              option("key", "DIGITS",
                     "--protocol secure: the 13 digits of the\n"
                     "adapter's sticker, which register_terminal\n"
                     "takes",
                     parseKey, o),
              cli::BoolOption("keep-alive", '\0',
                              "--protocol secure: keep connections alive\n"
                              "as HTTP/1.1 asks (default: answer HTTP/1.0\n"
                              "and close, as the adapters do)",
                              &o.keep_alive),
              option("state-dir", "DIR",
                     "--protocol secure: keep the adapter's key\n"
                     "and certificate in DIR, made at the first\n"
                     "start, so that a unit started again shows\n"
                     "the same certificate",
                     parseStateDir, o),
              option("zones", "NAMES",
                     "with --protocol airbase: the zones of its\n"
                     "zone controller, up to 8 names separated by\n"
                     "\",\" (all on at start)",
                     parseZones, o),
              option("mac", "HEX",
                     "twelve hex digits, \":\" or \"-\" between them\n"
                     "allowed (default: made from the seed)",
                     parseMac, o),
              option("seed", "N",
                     "seed for the readings and the energy history,\n"
                     "to repeat a run (default: random; shown with\n"
                     "--verbose)",
                     parseSeed, o),
              option("mode-placeholders", "on|off",
                     "send the placeholders that real units send;\n"
                     "off sends plain numbers",
                     parsePlaceholders, o, "on"),
              option("state", "QUERY",
                     "initial control settings as a\n"
                     "set_control_info query, checked the same way\n"
                     "and applied to the defaults (see Accepted\n"
                     "settings); may be repeated",
                     parseState, o),
              option("caps", "KEY=VALUE,...",
                     "what get_model_info says the unit can\n"
                     "set, which it keeps to (see Features);\n"
                     "by default s_fdir=3,en_fdir=1,dmnd=1,\n"
                     "en_spmode=7",
                     parseCaps, o),
              option("louvre", "FORM",
                     "combined (f_dir, the default) or split\n"
                     "(f_dir_ud and f_dir_lr, as Alira X units\n"
                     "send it)",
                     parseLouvre, o),
              option("clock", "STATE",
                     "set, unset as an adapter's that never\n"
                     "reached its cloud, or the local time to\n"
                     "start at, YYYY-MM-DDTHH:MM:SS (see\n"
                     "Clock)",
                     parseClock, o, "set"),
              option("powerful-leaf", "UNIT",
                     "with --protocol dsiot: whose status tree\n"
                     "holds powerful, outdoor (adr_0200) or\n"
                     "indoor (adr_0100)",
                     parsePowerfulLeaf, o, "outdoor"),
              cli::BoolOption("get-only", '\0',
                              "take writes as GET queries only and answer\n"
                              "one by POST ret=PARAM NG, as adapters on\n"
                              "firmware 1.x do (default: both, as newer\n"
                              "ones)",
                              &o.model.get_only),
              cli::TakingOption("fault", "ENDPOINT=KIND",
                                "inject a fault (see Faults below); may be\nrepeated",
                                [&o](std::string_view value) { return o.faults.Add(value); }),
              cli::BoolOption("verbose", '\0', "log every request line to standard error",
                              &o.verbose),
          },
      .version = BRISKO_VERSION,
  };
}

}  // namespace sim
