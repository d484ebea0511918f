#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/dsiot/message.hpp"
#include "api/error.hpp"
#include "api/records/basic_info.hpp"
#include "api/records/control_info.hpp"
#include "api/records/power_info.hpp"
#include "api/records/sensor_info.hpp"

// The four records as a unit of the newer firmware holds them, in its
// property trees, and the write of the control settings back into them.
namespace daikin::dsiot {

inline constexpr std::string_view kAdapterInfo = "/dsiot/edge.adp_i";
inline constexpr std::string_view kAdapterSettings = "/dsiot/edge.adp_d";
inline constexpr std::string_view kDeviceInfo = "/dsiot/edge.dev_i";
inline constexpr std::string_view kIndoorStatus = "/dsiot/edge/adr_0100.dgc_status";
inline constexpr std::string_view kOutdoorStatus = "/dsiot/edge/adr_0200.dgc_status";
inline constexpr std::string_view kWeekPower = "/dsiot/edge/adr_0100.i_power.week_power";
// The root of the status trees, which a write names too.
inline constexpr std::string_view kStatusRoot = "dgc_status";

// The paths each record is read from, as they are requested.
inline constexpr std::string_view kIdentityPaths[] = {kAdapterInfo, kAdapterSettings, kDeviceInfo};
// The control settings take the outdoor unit's tree too, which holds the
// powerful leaf on some units.
inline constexpr std::string_view kControlPaths[] = {
    "/dsiot/edge/adr_0100.dgc_status?filter=pv,pt,md",
    "/dsiot/edge/adr_0200.dgc_status?filter=pv,pt,md"};
inline constexpr std::string_view kSensorPaths[] = {
    "/dsiot/edge/adr_0100.dgc_status?filter=pv,pt,md",
    "/dsiot/edge/adr_0200.dgc_status?filter=pv,pt,md"};
inline constexpr std::string_view kEnergyPaths[] = {
    "/dsiot/edge/adr_0100.i_power.week_power?filter=pv,pt,md"};

// The properties the fills below read, as Answer names them: what a reply
// is read for (parseReply's leaves).
std::span<const std::string> readLeaves();

// Each fill takes the answers to its record's paths. The adapter's answer
// is needed for the identity, name and type are taken where the unit has
// them; the others need every answer. A failed answer fails the fill with
// "device returned error rsc=N from PATH".
Error fillBasicInfo(const std::vector<Answer>& answers, BasicInfo& record);
// Power, mode, and the current mode's own target temperature, fan rate and
// louvre, through the same decoders as a classic reply.
Error fillControlInfo(const std::vector<Answer>& answers, ControlInfo& record);
Error fillSensorInfo(const std::vector<Answer>& answers, SensorInfo& record);
// Today's energy from the week's series: cooling from "datas2", heating the
// rest of the day's total "datas" (all of it where "datas2" is missing).
Error fillPowerInfo(const std::vector<Answer>& answers, PowerInfo& record);

// What writing `control` back sets: the power and, while switched on, the
// mode with that mode's own target temperature and fan rate where the mode
// has them and the record holds a value for them that a change of mode did
// not leave to the unit's memory (ControlInfo::recalled).
Error controlSettings(const ControlInfo& control, std::vector<Setting>& out);

// Fails unless the answer from the tree written says it was carried out.
Error checkWrite(const std::vector<Answer>& answers, std::string_view tree = kIndoorStatus);

}  // namespace daikin::dsiot
