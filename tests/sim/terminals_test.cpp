/*
 * Checks which requests Terminals lets through and how many uuids it keeps. statusOf folds Admit's
 * optional answer into one number, so a pass and a refusal are compared alike. The first test
 * depends on its order: the refusals run first and must leave nothing registered, then one
 * accepted registration opens other targets to that uuid alone.
 */
#include "cmd/brisko-sim/terminals.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sim {
namespace {

const std::string kUuid = "0123456789abcdef0123456789abcdef";

// Admit's answer as a status: 0 when the request goes on to the unit.
unsigned statusOf(Terminals& door, const std::string& target, const std::string* uuid) {
  auto answer = door.Admit(target, uuid);
  return answer ? answer->status : 0;
}

TEST(Terminals, OnlyARegisteredUuidGetsThrough) {
  Terminals door("8203917461530");
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  const std::string other = "fedcba9876543210fedcba9876543210";
  EXPECT_EQ(statusOf(door, "/common/basic_info", &kUuid), 403u);
  EXPECT_EQ(statusOf(door, "/common/basic_info", nullptr), 403u);
  // This key differs from the door's in its last digit only.
  EXPECT_EQ(statusOf(door, "/common/register_terminal?key=8203917461531", &kUuid), 403u);
  EXPECT_EQ(statusOf(door, "/common/register_terminal?key=8203917461530", nullptr), 403u);
  EXPECT_EQ(statusOf(door, "/common/register_terminal?key=8203917461530", &upper), 403u);
  EXPECT_EQ(door.Registered(), 0u);

  auto registered = door.Admit("/common/register_terminal?key=8203917461530", &kUuid);
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->status, 200u);
  EXPECT_EQ(registered->reply.Text(), "ret=OK");
  EXPECT_EQ(statusOf(door, "/common/basic_info", &kUuid), 0u);
  EXPECT_EQ(statusOf(door, "/aircon/set_control_info?pow=1", &kUuid), 0u);
  EXPECT_EQ(statusOf(door, "/common/basic_info", &other), 403u);
}

TEST(Terminals, KeepsABoundedNumberOfTerminals) {
  Terminals door("8203917461530");
  for (int i = 0; i < 1000; ++i) {
    // Zero-padded to 32 characters, so each round brings a different uuid: i = 42 gives 24 zeros,
    // 6 more, then "42".
    std::string uuid =
        std::string(24, '0') + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i);
    door.Admit("/common/register_terminal?key=8203917461530", &uuid);
  }
  EXPECT_EQ(door.Registered(), 64u);
}

}  // namespace
}  // namespace sim
