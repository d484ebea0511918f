#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "api/key_value/reply.hpp"
#include "api/records/basic_info.hpp"
#include "api/records/control_info.hpp"
#include "api/records/power_info.hpp"
#include "api/records/sensor_info.hpp"

namespace daikin {
namespace {

// Gives a record filled from a body that is meant to be good. EXPECT is used because ASSERT works
// in void functions only, so after a failure the record still comes back and the checks of the
// caller run on it.
template <class Record>
Record filled(const std::string& body) {
  ReplyMap reply;
  Error err = detail::parseResponse(body, reply);
  EXPECT_FALSE(err) << err.Message();
  Record record;
  err = record.populate(reply);
  EXPECT_FALSE(err) << err.Message();
  return record;
}

// Gives the message of the fill alone: the body has to parse, and a refusal by the parser counts
// as a test failure. An empty result means that populate accepted the reply.
template <class Record>
std::string fillError(const std::string& body) {
  ReplyMap reply;
  Error err = detail::parseResponse(body, reply);
  EXPECT_FALSE(err) << err.Message();
  Record record;
  return record.populate(reply).Message();
}

// The query a write sends, or its refusal.
std::string written(const ControlInfo& info, bool withLpw = false) {
  std::string query;
  // Query and refusal come back through the same string, so one column of a case table can hold
  // either. On an error the query is dropped, whatever it holds by then.
  if (Error err = info.urlValues(withLpw, query)) return err.Message();
  return query;
}

TEST(BasicInfo, FillsAndShowsTheIdentity) {
  auto info = filled<BasicInfo>(
      "ret=OK,type=aircon,ver=1_2_54,rev=1A2B3C,name=%4C%69%76%69%6E%67,pow=1,"
      "mac=409F38D107AC");
  EXPECT_EQ(info.Name.value, "Living");
  EXPECT_EQ(info.Mac.value, "409F38D107AC");  // kept, but not in the block
  EXPECT_EQ(info.Version.value, "1.2.54");
  EXPECT_EQ(info.Revision.value, "1A2B3C");
  EXPECT_EQ(info.Type.value, "aircon");
  EXPECT_EQ(info.String(),
            "Name: Living\nType: aircon\nFirmware Version: 1.2.54\nRevision: 1A2B3C");

  // A reply with no ret at all is accepted, unlike one whose ret is something other than OK.
  // Fields without a pair show as empty text behind their label.
  EXPECT_EQ(filled<BasicInfo>("type=aircon").String(),
            "Name: \nType: aircon\nFirmware Version: \nRevision: ");
  // Blanks around a key count: after the comma the key is " name" with a space, so Name gets no
  // value, and the reply is still accepted.
  EXPECT_EQ(filled<BasicInfo>("ret=OK, name=x").Name.value, "");
}

// Only lpw_flag=1 turns the need on. An absent flag, 0 and a text such as yes all leave it off,
// and none of them is an error.
TEST(BasicInfo, LearnsWhetherWritesNeedLpw) {
  EXPECT_FALSE(filled<BasicInfo>("ret=OK,type=aircon").NeedsLpw);
  EXPECT_FALSE(filled<BasicInfo>("ret=OK,lpw_flag=0").NeedsLpw);
  EXPECT_TRUE(filled<BasicInfo>("ret=OK,lpw_flag=1").NeedsLpw);
  EXPECT_FALSE(filled<BasicInfo>("ret=OK,lpw_flag=yes").NeedsLpw);
}

// The value must be exactly OK: lower case and an empty value are refused too. All four records
// have to give the same message, with the value of ret at its end.
TEST(Records, EveryFillChecksRet) {
  for (const char* ret : {"PARAM NG", "ok", ""}) {
    SCOPED_TRACE(ret);
    const std::string body = std::string("ret=") + ret;
    const std::string want = std::string("device returned error ret=") + ret;
    EXPECT_EQ(fillError<BasicInfo>(body), want);
    EXPECT_EQ(fillError<ControlInfo>(body), want);
    EXPECT_EQ(fillError<SensorInfo>(body), want);
    EXPECT_EQ(fillError<PowerInfo>(body), want);
  }
  // Of a repeated key the last pair counts, so the NG is overridden and the fill succeeds with an
  // empty message.
  EXPECT_EQ(fillError<BasicInfo>("ret=NG,ret=OK"), "");
  // A bad escape comes up in populate and not in the parser, since fillError expects the parse to
  // succeed.
  EXPECT_EQ(fillError<BasicInfo>("name=%zz"), "invalid URL escape \"%zz\"");
}

TEST(ControlInfo, ShowsAndWritesBackItsSettings) {
  auto info = filled<ControlInfo>("ret=OK,pow=1,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0");
  EXPECT_EQ(info.String(),
            "Power: On\nMode: Cool\nSet temperature: 22.0\nSet humidity: 0\nFan speed: Auto\n"
            "Fan louvre: Stopped");
  EXPECT_EQ(written(info), "pow=1&mode=3&f_rate=A&f_dir=0&stemp=22.0&shum=0");
  info.Power.value = 0;
  EXPECT_EQ(written(info), "pow=0&mode=3&f_rate=A&f_dir=0&stemp=22.0&shum=0");
  // With lpw asked for, the pair goes at the very end, here with an empty value; the rest of the
  // query does not change.
  EXPECT_EQ(written(info, true), "pow=0&mode=3&f_rate=A&f_dir=0&stemp=22.0&shum=0&lpw=");

  // A reading of -- is kept as "no number": it shows as N/A, and the query carries the same text.
  auto noReading = filled<ControlInfo>("ret=OK,pow=1,mode=6,stemp=--,shum=--,f_rate=B,f_dir=3");
  EXPECT_EQ(noReading.String(),
            "Power: On\nMode: Fan\nSet temperature: N/A\nSet humidity: N/A\nFan speed: Silent\n"
            "Fan louvre: Both");
  EXPECT_EQ(written(noReading), "pow=1&mode=6&f_rate=B&f_dir=3&stemp=N/A&shum=N/A");

  // Shown as ever, though no basis for a write.
  EXPECT_EQ(filled<ControlInfo>("pow=0").String(),
            "Power: Off\nMode: Auto\nSet temperature: 0.0\nSet humidity: 0\nFan speed: Unknown "
            "Fan []\nFan louvre: Stopped");
}

// A switch writes back what the unit reported and what the options set,
// every pair with its key; without power or mode it writes nothing.
TEST(ControlInfo, WritesBackOnlyWhatTheUnitReported) {
  // These are compared word for word. Power is looked at first, so a reply with neither pow nor
  // mode is refused for its power. What counts is the reply: setting Power.value or asking for a
  // mode does not make up for a pair the unit did not send.
  constexpr const char* kNoMode =
      "cannot write back the control settings: the unit reported no mode";
  constexpr const char* kNoPower =
      "cannot write back the control settings: the unit reported no power";
  // The changes are temperature, mode and fan in that order, and an empty text means that the
  // option was not given.
  struct Case {
    std::string reply;
    bool on;
    ControlChanges changes;
    std::string want;
  };
  // The second case shows both rules at work: the change to mode 3 takes dt3=26.0 and dh3=0 from
  // the reply, but with no f_rate, f_dir or memory of them, those two pairs stay out of the query.
  // A plain 24 as an option is written as 24.0.
  const Case cases[] = {
      // Units without a fan setting (model=NOTSUPPORT) send no f_rate or f_dir.
      {"ret=OK,pow=0,mode=3,stemp=22.0,shum=0",
       true,
       {"24", "", ""},
       "pow=1&mode=3&stemp=24.0&shum=0"},
      {"ret=OK,pow=0,mode=6,adv=,stemp=--,shum=--,dt1=26.0,dt3=26.0,dt4=25.0,dh3=0",
       true,
       {"", "3", ""},
       "pow=1&mode=3&stemp=26.0&shum=0"},
      {"ret=OK,pow=1,mode=6,f_rate=A,f_dir=0", false, {}, "pow=0&mode=6&f_rate=A&f_dir=0"},
      // What the options set is written under its own key.
      {"ret=OK,pow=1,mode=6,f_rate=A,f_dir=0",
       true,
       {"21", "", "3"},
       "pow=1&mode=6&f_rate=3&f_dir=0&stemp=21.0"},
      {"ret=OK,pow=0,mode=3,stemp=22.0", true, {"", "", "B"}, "pow=1&mode=3&f_rate=B&stemp=22.0"},
      {"ret=OK,pow=1,stemp=22.0,shum=0,f_rate=A,f_dir=0", false, {}, kNoMode},
      {"ret=OK,pow=1,stemp=22.0,shum=0,f_rate=A,f_dir=0", true, {"", "3", ""}, kNoMode},
      {"ret=OK,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0", true, {}, kNoPower},
      {"ret=OK", true, {"22", "3", "A"}, kNoPower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    auto info = filled<ControlInfo>(c.reply);
    // Set for every case, even where the reply had no pow, so that the refusal is seen to depend
    // on the reply and not on this value.
    info.Power.value = c.on ? 1 : 0;
    ASSERT_FALSE(info.Apply(c.changes));
    EXPECT_EQ(written(info), c.want);
  }
}

// Codes are matched as text, so pow=01 and a lower case fan letter are refused. For temperature
// and humidity the message names the quantity, the pair and the cause; humidity takes whole
// numbers only.
TEST(ControlInfo, DecoderRefusalsEndTheFill) {
  struct Case {
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      {"ret=OK,mode=5", "unknown mode value: 5"},
      {"ret=OK,pow=01", "unknown pwr value: 01"},
      {"ret=OK,f_rate=a", "unknown fan value: a"},
      {"ret=OK,f_dir=4", "unknown f_dir value: 4"},
      {"ret=OK,stemp=x",
       "Temperature: error parsing stemp=x: cannot read \"x\" as a number: "
       "invalid syntax"},
      {"ret=OK,shum=AUTO",
       "Humidity: error parsing shum=AUTO: cannot read \"AUTO\" as an "
       "integer: invalid syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(fillError<ControlInfo>(c.body), c.want);
  }
}

// Replies of the shape units send, with the memories of every mode.
const std::string kCoolReply =
    "ret=OK,pow=1,mode=3,stemp=23.0,shum=0,f_rate=3,f_dir=3,dt1=25.0,dt2=M,dt3=23.0,dt4=22.0,"
    "dt5=25.0,dt7=25.0,dh1=AUTO,dh2=50,dh3=0,dh4=0,dh5=0,dh7=AUTO,dhh=50,dfr1=5,dfr2=5,dfr3=A,"
    "dfr4=6,dfr5=5,dfr6=3,dfr7=5,dfrh=5,dfd1=0,dfd2=0,dfd3=3,dfd4=2,dfd5=0,dfd6=0,dfd7=0,dfdh=0";
// The memories for cool differ from the current settings, dfr3=B against f_rate=A and dfd3=1
// against f_dir=0, so a query shows which of them was used. For mode 6 itself there are dfr6 and
// dfd6, but neither dt6 nor dh6.
const std::string kFanReply =
    "ret=OK,pow=1,mode=6,stemp=--,shum=--,f_rate=A,f_dir=0,dt1=22.0,dt2=M,dt3=22.0,dt4=25.0,"
    "dt5=25.0,dt7=22.0,dh1=0,dh2=0,dh3=0,dh4=0,dh5=0,dh7=0,dfr1=B,dfr2=B,dfr3=B,dfr4=5,dfr5=5,"
    "dfr6=A,dfr7=B,dfd1=0,dfd2=0,dfd3=1,dfd4=0,dfd5=0,dfd6=0,dfd7=0";

// The number at the end of a memory key is the mode it belongs to: dt holds the temperature, dh
// the humidity, dfr the fan and dfd the louvre. From cool to heat, dt4=22.0, dh4=0, dfr4=6 and
// dfd4=2 become stemp, shum, f_rate and f_dir of the query.
TEST(ControlInfo, ModeChangeWritesTheNewModesMemory) {
  struct Case {
    std::string name, reply;
    ControlChanges changes;
    std::string query;
  };
  // Memories are copied as text and not decoded: dh7=AUTO goes out as shum=AUTO, although a reply
  // with shum=AUTO is refused. Modes are compared as numbers, so "03" is the cool the unit is
  // already in, and no memory is used. Each memory stands alone: one that is absent or not taken
  // leaves the current value of its own setting in place and does not affect the other three.
  const Case cases[] = {
      {"cool to heat",
       kCoolReply,
       {"", "4", ""},
       "pow=1&mode=4&f_rate=6&f_dir=2&stemp=22.0&shum=0"},
      {"fan to cool", kFanReply, {"", "3", ""}, "pow=1&mode=3&f_rate=B&f_dir=1&stemp=22.0&shum=0"},
      {"options win over memories",
       kFanReply,
       {"24.5", "3", "7"},
       "pow=1&mode=3&f_rate=7&f_dir=1&stemp=24.5&shum=0"},
      // The unit's own f_rate=3 stays although cool remembers A.
      {"same mode", kCoolReply, {"", "03", ""}, "pow=1&mode=3&f_rate=3&f_dir=3&stemp=23.0&shum=0"},
      {"same mode, new fan",
       kCoolReply,
       {"", "3", "B"},
       "pow=1&mode=3&f_rate=B&f_dir=3&stemp=23.0&shum=0"},
      {"no mode", kCoolReply, {"21", "", ""}, "pow=1&mode=3&f_rate=3&f_dir=3&stemp=21.0&shum=0"},
      {"dry, written as read",
       kCoolReply,
       {"", "2", ""},
       "pow=1&mode=2&f_rate=5&f_dir=0&stemp=M&shum=50"},
      {"auto, written as read",
       kCoolReply,
       {"", "7", ""},
       "pow=1&mode=7&f_rate=5&f_dir=0&stemp=25.0&shum=AUTO"},
      // Fan mode remembers no target: those settings go back as read.
      {"cool to fan", kCoolReply, {"", "6", ""}, "pow=1&mode=6&f_rate=3&f_dir=0&stemp=23.0&shum=0"},
      {"a mode without memories",
       kFanReply,
       {"", "0", ""},
       "pow=1&mode=0&f_rate=A&f_dir=0&stemp=N/A&shum=N/A"},
      {"a reply without memories",
       "ret=OK,pow=1,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0",
       {"", "4", ""},
       "pow=1&mode=4&f_rate=A&f_dir=0&stemp=22.0&shum=0"},
      // The longest memory text taken, and one character more.
      {"a memory of 16 characters",
       "ret=OK,pow=1,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0,dt4=25.0000000000000",
       {"", "4", ""},
       "pow=1&mode=4&f_rate=A&f_dir=0&stemp=25.0000000000000&shum=0"},
      {"a memory of 17 characters",
       "ret=OK,pow=1,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0,dt4=25.00000000000000",
       {"", "4", ""},
       "pow=1&mode=4&f_rate=A&f_dir=0&stemp=22.0&shum=0"},
      // A memory that would change the request is no memory.
      {"memories that are no plain text",
       "ret=OK,pow=1,mode=3,stemp=22.0,shum=0,f_rate=A,f_dir=0,dt4=2&pow=0,dh4=1 2,dfr4=,"
       "dfd4=%32",
       {"", "4", ""},
       "pow=1&mode=4&f_rate=A&f_dir=0&stemp=22.0&shum=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = filled<ControlInfo>(c.reply);
    // All cases switch on, so pow=1 in the queries comes from here and not from the reply. The
    // broken dt4=2&pow=0 would show up as a second pow pair.
    info.Power.value = 1;
    ASSERT_FALSE(info.Apply(c.changes));
    EXPECT_EQ(written(info), c.query);
  }

  // Switching off writes what was read.
  auto off = filled<ControlInfo>(kFanReply);
  // There is no Apply here, so the memories in the reply play no part, and the unset temperature
  // and humidity go out as N/A.
  off.Power.value = 0;
  EXPECT_EQ(written(off), "pow=0&mode=6&f_rate=A&f_dir=0&stemp=N/A&shum=N/A");
}

// The packed memories give back each mode's texts as they were kept, byte
// for byte, whatever the other modes hold.
TEST(ModeMemories, KeepsEachModesTextsApart) {
  const std::string longest(ModeMemories::kMaxText, 'x');
  const ModeMemory cool{"23.0", "0", "A", "3", std::nullopt};
  const ModeMemory odd{"", ":", std::string(1, '\0'), longest, "0S"};
  ModeMemories memories;
  memories.Put(3, cool);
  memories.Put(-1, odd);
  memories.Put(7, ModeMemory{});
  memories.Put(4, {std::nullopt, std::nullopt, std::nullopt, longest + "x", std::nullopt});
  EXPECT_EQ(memories.Of(3), cool);
  EXPECT_EQ(memories.Of(-1), odd);
  // An empty memory is none, as is one whose only text is too long.
  EXPECT_FALSE(memories.contains(7));
  EXPECT_FALSE(memories.contains(4));
  EXPECT_EQ(memories.Of(4), ModeMemory{});
  EXPECT_EQ(memories.Of(33), ModeMemory{});

  // A mode put again holds the new memory alone; the others stay.
  const ModeMemory warmer{"25.0", std::nullopt, "B", std::nullopt, std::nullopt};
  memories.Put(3, warmer);
  EXPECT_EQ(memories.Of(3), warmer);
  EXPECT_EQ(memories.Of(-1), odd);
  memories.Put(-1, ModeMemory{});
  EXPECT_FALSE(memories.contains(-1));
  EXPECT_EQ(memories.Of(3), warmer);
}

// Alira X units split the louvre in two, with a memory of both halves per
// mode (pydaikin's captures).
const std::string kSplitReply =
    "ret=OK,pow=1,mode=4,stemp=20.0,shum=0,adv=13,dt1=25.0,dt2=M,dt3=25.0,dt4=20.0,dh1=0,dh2=0,"
    "dh3=0,dh4=0,dhh=0,alert=16,f_rate=B,dfr1=A,dfr2=A,dfr3=A,dfr4=B,dfr6=A,dfrh=0,f_dir_ud=0,"
    "f_dir_lr=S,ndfd1=00,ndfd2=00,ndfd3=S0,ndfd4=0S,ndfd6=00,ndfdh=00";

// --swing goes with the switch in the unit's own form and wins over the
// louvre that a change of mode brings back; without it the new mode's
// memory is written, as for the other settings.
TEST(ControlInfo, SwingIsWrittenInTheUnitsFormAndWinsOverTheMemory) {
  // An empty swing means that SetSwing is not called, which is different from 0: that asks for a
  // louvre standing still.
  struct Case {
    std::string name, reply;
    ControlChanges changes;
    std::optional<std::int64_t> swing;
    std::string query;
  };
  // Swing is 0 for off, 1 for vertical, 2 for horizontal and 3 for both. A split unit gets it as
  // two pairs, so 2 becomes f_dir_ud=0 and f_dir_lr=S. Its memories have one character for each
  // half, up and down first: ndfd3=S0 gives f_dir_ud=S and f_dir_lr=0. The one-character ndfd3=S
  // is passed over, while dt3=25.0 of the same reply is still used.
  const Case cases[] = {
      {"cool, vertical", kCoolReply, {}, 1, "pow=1&mode=3&f_rate=3&f_dir=1&stemp=23.0&shum=0"},
      {"cool to heat: dfd4",
       kCoolReply,
       {"", "4", ""},
       {},
       "pow=1&mode=4&f_rate=6&f_dir=2&stemp=22.0&shum=0"},
      {"cool to heat, swing off",
       kCoolReply,
       {"", "4", ""},
       0,
       "pow=1&mode=4&f_rate=6&f_dir=0&stemp=22.0&shum=0"},
      {"cool to heat, both",
       kCoolReply,
       {"", "4", ""},
       3,
       "pow=1&mode=4&f_rate=6&f_dir=3&stemp=22.0&shum=0"},
      // Asked for, the louvre is written where the unit reported none.
      {"no f_dir reported",
       "ret=OK,pow=0,mode=3,stemp=22.0,shum=0",
       {},
       2,
       "pow=1&mode=3&f_dir=2&stemp=22.0&shum=0"},
      {"split, as read",
       kSplitReply,
       {},
       {},
       "pow=1&mode=4&f_rate=B&f_dir_ud=0&f_dir_lr=S&stemp=20.0&shum=0"},
      {"split, both",
       kSplitReply,
       {},
       3,
       "pow=1&mode=4&f_rate=B&f_dir_ud=S&f_dir_lr=S&stemp=20.0&shum=0"},
      {"split, heat to cool: ndfd3",
       kSplitReply,
       {"", "3", ""},
       {},
       "pow=1&mode=3&f_rate=A&f_dir_ud=S&f_dir_lr=0&stemp=25.0&shum=0"},
      {"split, heat to cool, horizontal",
       kSplitReply,
       {"", "3", ""},
       2,
       "pow=1&mode=3&f_rate=A&f_dir_ud=0&f_dir_lr=S&stemp=25.0&shum=0"},
      // A memory that is not one setting for each half is no memory.
      {"split, a broken memory",
       "ret=OK,pow=1,mode=4,stemp=20.0,shum=0,f_dir_ud=S,f_dir_lr=0,ndfd3=S,dt3=25.0",
       {"", "3", ""},
       {},
       "pow=1&mode=3&f_dir_ud=S&f_dir_lr=0&stemp=25.0&shum=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = filled<ControlInfo>(c.reply);
    info.Power.value = 1;
    ASSERT_FALSE(info.Apply(c.changes));
    // Has to follow Apply: in a change from cool to heat Apply brings back dfd4=2, and a swing of
    // 0 must replace it with f_dir=0.
    if (c.swing) info.SetSwing(*c.swing);
    EXPECT_EQ(written(info), c.query);
  }
}

TEST(ControlInfo, ShowsASplitLouvreAsOneAndKeepsTheSpecialModes) {
  struct Case {
    std::string reply;
    std::string louvre;
    std::optional<SpecialModes> special;
  };
  // Special tells a reply without adv, which gives no value, from an empty adv, which gives a
  // value with no mode on. Several codes are joined by a slash: 2/13 turns on Powerful and
  // Streamer. A half that the reply does not mention counts as still, so f_dir_ud=S alone shows as
  // Vertical.
  const Case cases[] = {
      {kSplitReply, "Horizontal", SpecialModes{.Streamer = true}},
      {"ret=OK,pow=1,mode=4,f_dir_ud=S,f_dir_lr=S,adv=2/13", "Both",
       SpecialModes{.Powerful = true, .Streamer = true}},
      {"ret=OK,pow=1,mode=4,f_dir_ud=S", "Vertical", std::nullopt},
      // A position that does not swing counts as still.
      {"ret=OK,pow=1,mode=4,f_dir_ud=3,f_dir_lr=0,adv=", "Stopped", SpecialModes{}},
      {"ret=OK,pow=1,mode=3,f_dir=2,adv=12", "Horizontal", SpecialModes{.Econo = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    auto info = filled<ControlInfo>(c.reply);
    // The louvre is the last line of the display text. The line break in front makes sure that the
    // whole line is compared.
    EXPECT_TRUE(info.String().ends_with("\nFan louvre: " + c.louvre)) << info.String();
    EXPECT_EQ(info.Special, c.special);
  }
}

TEST(ControlInfo, ChangesDecodeTemperatureThenModeThenFan) {
  struct Case {
    ControlChanges changes;
    std::string want;
  };
  // Each case mends the first fault of the one before, so the next decoder in the order gets to
  // speak: first all three options are bad, then mode and fan, then the fan alone.
  const Case cases[] = {
      {{"x", "5", "a"},
       "Temperature: error parsing stemp=x: cannot read \"x\" as a number: invalid syntax"},
      {{"", "5", "a"}, "unknown mode value: 5"},
      {{"", "4", "a"}, "unknown fan value: a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    auto info = filled<ControlInfo>(kCoolReply);
    EXPECT_EQ(info.Apply(c.changes).Message(), c.want);
  }
}

TEST(SensorInfo, ShowsItsReadings) {
  struct Case {
    std::string body;
    std::string want;
  };
  // Both - and -- mean no reading. An absent pair is something else: its field keeps its zero and
  // shows 0.0 or 0, not N/A. The cmpfreq=x pair shows that a key the record does not display may
  // hold any text.
  const Case cases[] = {
      {"ret=OK,htemp=24.0,hhum=-,otemp=--",
       "Inside temperature: 24.0\nInside humidity: N/A\nOutside temperature: N/A"},
      {"ret=OK,htemp=21.5,hhum=--,otemp=-",
       "Inside temperature: 21.5\nInside humidity: N/A\nOutside temperature: N/A"},
      {"ret=OK,htemp=20,hhum=45,otemp=-7.0,cmpfreq=x",
       "Inside temperature: 20.0\nInside humidity: 45\nOutside temperature: -7.0"},
      {"ret=OK", "Inside temperature: 0.0\nInside humidity: 0\nOutside temperature: 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(filled<SensorInfo>(c.body).String(), c.want);
  }
  // A key with nothing after the equals sign is an error, although leaving the whole pair out is
  // not.
  EXPECT_EQ(fillError<SensorInfo>("ret=OK,htemp="),
            "Temperature: error parsing htemp=: cannot read \"\" as a number: invalid syntax");
  EXPECT_EQ(fillError<SensorInfo>("ret=OK,hhum=50.5"),
            "Humidity: error parsing hhum=50.5: cannot read \"50.5\" as an integer: invalid "
            "syntax");
}

// The readings the block leaves out: each within its bounds or none, and
// none of them ever fails the fill, so that a reply read before they were
// shown is read as it was.
TEST(Readings, AreTheNumbersWithinTheirBoundsAndNeverFailARead) {
  using Reading = std::optional<std::int64_t>;
  struct Case {
    std::string pairs;  // after ret=OK,
    Reading compressor, powerNow, sensorError, signal, basicError;
  };
  const Case cases[] = {
      // pydaikin's captures (BRP069 and Alira X).
      {"htemp=25.0,hhum=-,otemp=21.0,err=0,cmpfreq=40,radio1=-35", 40, {}, 0, -35, 0},
      {"htemp=24.0,hhum=40,otemp=-,err=0,cmpfreq=0,mompow=1", 0, 1, 0, {}, 0},
      {"cmpfreq=999,radio1=-52,err=255", {}, {}, 255, -52, 255},
      {"cmpfreq=-,mompow=-,err=-,radio1=-", {}, {}, {}, {}, {}},
      {"cmpfreq=500,mompow=400,err=65535,radio1=-127", 500, 400, 65535, -127, 65535},
      {"cmpfreq=501,mompow=401,err=65536,radio1=-128", {}, {}, {}, {}, {}},
      {"cmpfreq=-1,mompow=-1,err=-1,radio1=1", {}, {}, {}, {}, {}},
      {"cmpfreq=40.5,mompow=1e2,err=U4,radio1=+0", {}, {}, {}, 0, {}},
      {"cmpfreq=99999999999999999999,mompow=,radio1=--35", {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    auto sensors = filled<SensorInfo>("ret=OK," + c.pairs);
    EXPECT_EQ(sensors.CompressorHz.value, c.compressor);
    EXPECT_EQ(sensors.PowerNow.value, c.powerNow);
    EXPECT_EQ(sensors.ErrorCode.value, c.sensorError);
    auto identity = filled<BasicInfo>("ret=OK," + c.pairs);
    EXPECT_EQ(identity.WifiSignal.value, c.signal);
    EXPECT_EQ(identity.ErrorCode.value, c.basicError);
  }
  SensorInfo none = filled<SensorInfo>("ret=OK,htemp=20.0");
  EXPECT_FALSE(none.CompressorHz.value || none.PowerNow.value || none.ErrorCode.value);
}

// A record may be filled more than once, and a pair that cannot be decoded must leave the earlier
// reading in its field.
TEST(SensorInfo, FailedPairLeavesItsFieldAlone) {
  SensorInfo info;
  ASSERT_FALSE(info.populate({{"htemp", "20.0"}}));
  EXPECT_TRUE(info.populate({{"htemp", "warm"}}));
  EXPECT_EQ(info.HomeTemperature.String(), "20.0");
}

// Builds a list of count elements, the first one given apart from the rest, so a sum is easy to
// work out: hours("100", "1") is 100 plus 23 times 1, or 123 tenths, shown as 12.3.
std::string hours(const std::string& first, const std::string& rest, int count = 24) {
  std::string value = first;
  for (int i = 1; i < count; ++i) value += "/" + rest;
  return value;
}

// Signs and leading zeros are accepted, and a sum beyond 64 bits wraps instead of failing. In the
// last case 24 times -2^63 is a multiple of 2^64, which leaves 0.
TEST(DayTotal, SumsTwentyFourTenths) {
  struct Case {
    std::string value;
    std::string want;
  };
  const Case cases[] = {
      {hours("0", "0"), "0.0"},
      {hours("-1", "-1"), "-2.4"},
      {hours("+5", "0"), "0.5"},
      {hours("007", "0"), "0.7"},
      {hours("100", "1"), "12.3"},
      // Wraps as two's complement: 24 * (2^63 - 1) is -24 modulo 2^64.
      {hours("9223372036854775807", "9223372036854775807"), "-2.4"},
      {hours("-9223372036854775808", "-9223372036854775808"), "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    KWattHours kwh;
    ASSERT_FALSE(detail::dayTotal("curr_day_cool", c.value, kwh));
    EXPECT_EQ(kwh.String(), c.want);
    // The field also takes over the key it was read from.
    EXPECT_EQ(kwh.param, "curr_day_cool");
  }
}

TEST(DayTotal, RefusesMalformedValuesAndKeepsTheField) {
  // Five zeros, the x and eighteen zeros make 24 elements, so the count is right and the error is
  // about the element. Indexes start at 0, which puts the x at [5].
  std::string fifthX = hours("0", "0", 5) + "/x/" + hours("0", "0", 18);
  struct Case {
    std::string value;
    std::string want;
  };
  // The count is checked before the elements. An empty text is one empty element and is refused
  // for its count, and a slash at either end of a full list makes 25. With 23 numbers and a slash
  // at the end the count is right, so the empty last element is reported instead. Blanks are not
  // skipped, and a number that is too large has its own message.
  const Case cases[] = {
      {hours("0", "0", 23), "expected 24 elements in day power data, got 23"},
      {"", "expected 24 elements in day power data, got 1"},
      {hours("0", "0") + "/", "expected 24 elements in day power data, got 25"},
      // append, as "/" + text trips GCC 12's -Wrestrict at -O3
      {std::string("/").append(hours("0", "0")), "expected 24 elements in day power data, got 25"},
      {fifthX,
       "error parsing day power data[5]=x: cannot read \"x\" as an integer: invalid syntax"},
      {hours(" 1", "0"),
       "error parsing day power data[0]= 1: cannot read \" 1\" as an integer: invalid syntax"},
      {hours("0", "0", 23) + "/",
       "error parsing day power data[23]=: cannot read \"\" as an integer: invalid syntax"},
      {hours("0", "0", 23) + "/99999999999999999999",
       "error parsing day power data[23]=99999999999999999999: cannot read "
       "\"99999999999999999999\" as an integer: value out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    KWattHours kwh;
    // Gives the field a value and a key of its own first, so that the checks below can tell an
    // untouched field from one that was reset or half written.
    ASSERT_FALSE(kwh.decode("before", "1.5"));
    Error err = detail::dayTotal("curr_day_cool", c.value, kwh);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.want);
    EXPECT_EQ(kwh.String(), "1.5");
    EXPECT_EQ(kwh.param, "before");
  }
}

TEST(PowerInfo, ShowsCoolingThenHeating) {
  EXPECT_EQ(filled<PowerInfo>("ret=OK").String(),
            "Power consumption cooling: 0.0 kWh\nPower consumption heating: 0.0 kWh");
  // The heating list is 22 plus 23 times 1, or 45 tenths, which shows as 4.5. The two totals
  // differ, so swapped fields would be noticed.
  EXPECT_EQ(filled<PowerInfo>("ret=OK,curr_day_cool=" + hours("100", "1") +
                              ",curr_day_heat=" + hours("22", "1"))
                .String(),
            "Power consumption cooling: 12.3 kWh\nPower consumption heating: 4.5 kWh");
  // With one list absent its line still appears, at 0.0, and the other is summed as usual.
  EXPECT_EQ(filled<PowerInfo>("curr_day_heat=" + hours("7", "0")).String(),
            "Power consumption cooling: 0.0 kWh\nPower consumption heating: 0.7 kWh");
}

}  // namespace
}  // namespace daikin
