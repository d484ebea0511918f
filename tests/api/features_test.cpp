// What a switch may set besides the control settings: what a unit says it
// can (a classic model reply, the special modes of a control reply), and the
// fit of what is asked to what it can.
#include "api/features.hpp"

#include <gtest/gtest.h>

#include <string>

#include "api/classic/model_features.hpp"
#include "api/key_value/reply.hpp"
#include "api/values/special_modes.hpp"

namespace daikin {
namespace {

// Every feature; Except() takes some away.
struct Unit {
  Features features{true, true, true, true, true, true};
  Unit& Except(bool Features::*feature) {
    features.*feature = false;
    return *this;
  }
};

TEST(FitTo, RefusesWhatTheUnitCannotAndLeavesOutWhatItNeverDoes) {
  using F = Features;
  const Features none{};
  const Features vertical{.SwingVertical = true};
  const Features horizontal{.SwingHorizontal = true};
  const Features json{
      .SwingVertical = true, .SwingHorizontal = true, .Powerful = true, .Econo = true};
  struct Case {
    const char* name;
    Features unit;
    FeatureSettings wanted;
    std::string error;  // empty: taken
    FeatureSettings kept;
  };
  const Case cases[] = {
      {"everything, on a unit with everything",
       Unit().features,
       {3, true, false, true, 80},
       "",
       {3, true, false, true, 80}},
      {"nothing asked", none, {}, "", {}},
      {"both ways, vertical only",
       vertical,
       {.Swing = 3},
       "cannot set swing both: the unit supports swing off and vertical",
       {}},
      {"horizontal, vertical only",
       vertical,
       {.Swing = 2},
       "cannot set swing horizontal: the unit supports swing off and vertical",
       {}},
      {"vertical, horizontal only",
       horizontal,
       {.Swing = 1},
       "cannot set swing vertical: the unit supports swing off and horizontal",
       {}},
      {"vertical, no louvre",
       none,
       {.Swing = 1},
       "cannot set swing vertical: the unit has no louvre swing",
       {}},
      {"off, vertical only", vertical, {.Swing = 0}, "", {.Swing = 0}},
      // Nothing to stop: left out, so that no f_dir goes to such a unit.
      {"off, no louvre", none, {.Swing = 0}, "", {}},
      {"streamer on, a JSON unit",
       json,
       {.Streamer = true},
       "cannot set streamer on: the unit supports powerful and econo",
       {}},
      {"streamer off, a JSON unit", json, {.Econo = true, .Streamer = false}, "", {.Econo = true}},
      {"powerful on, no special modes",
       none,
       {.Powerful = true},
       "cannot set powerful on: the unit has no special modes",
       {}},
      {"econo on, streamer only",
       F{.Streamer = true},
       {.Econo = true},
       "cannot set econo on: the unit supports streamer",
       {}},
      {"demand 80, no demand control",
       Unit().Except(&Features::DemandControl).features,
       {.DemandCap = 80},
       "cannot set demand 80: the unit has no demand control",
       {}},
      {"demand off, no demand control", none, {.DemandCap = 0}, "", {}},
      // The first refusal is the swing's, as the writes go.
      {"swing and demand, neither",
       none,
       {.Swing = 3, .DemandCap = 50},
       "cannot set swing both: the unit has no louvre swing",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureSettings wanted = c.wanted;
    Error err = FitTo(c.unit, wanted);
    EXPECT_EQ(err.Message(), c.error);
    if (err) continue;
    EXPECT_EQ(wanted.Swing, c.kept.Swing);
    EXPECT_EQ(wanted.Powerful, c.kept.Powerful);
    EXPECT_EQ(wanted.Econo, c.kept.Econo);
    EXPECT_EQ(wanted.Streamer, c.kept.Streamer);
    EXPECT_EQ(wanted.DemandCap, c.kept.DemandCap);
  }
}

TEST(ModelFeatures, ReadTheLouvresAxesAndDemandControl) {
  struct Case {
    std::string reply;
    std::string error;
    bool vertical, horizontal, demand;
  };
  const Case cases[] = {
      // A unit's whole reply (pydaikin's sample): both axes, demand control.
      {"ret=OK,model=0000,type=N,pv=3.20,cpv=3,cpv_minor=20,mid=NA,humd=0,s_humd=0,acled=0,"
       "land=0,elec=1,temp=1,temp_rng=0,m_dtct=1,ac_dst=--,disp_dry=0,dmnd=1,en_scdltmr=1,"
       "en_frate=1,en_fdir=1,s_fdir=3,en_rtemp_a=0,en_spmode=7,en_ipw_sep=1,en_mompow=0,"
       "hmlmt_l=10.0",
       "", true, true, true},
      {"ret=OK,s_fdir=1,dmnd=0", "", true, false, false},
      {"ret=OK,s_fdir=2", "", false, true, false},
      {"ret=OK,s_fdir=0,dmnd=1", "", false, false, true},
      // No louvre setting at all, whatever s_fdir says.
      {"ret=OK,en_fdir=0,s_fdir=3", "", false, false, false},
      // A reply that says nothing of the louvre leaves it to the unit.
      {"ret=OK,model=NOTSUPPORT", "", true, true, false},
      {"ret=OK,s_fdir=4", "unknown s_fdir value: 4", true, true, false},
      {"ret=OK,s_fdir=", "unknown s_fdir value: ", true, true, false},
      {"ret=OK,dmnd=yes", "unknown dmnd value: yes", true, true, false},
      {"ret=OK,en_fdir=2", "unknown en_fdir value: 2", true, true, false},
      {"ret=NG", "device returned error ret=NG", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ReplyMap reply;
    ASSERT_FALSE(detail::parseResponse(c.reply, reply));
    ModelFeatures model;
    Error err = model.populate(reply);
    EXPECT_EQ(err.Message(), c.error);
    if (err) continue;
    EXPECT_EQ(model.SwingVertical, c.vertical);
    EXPECT_EQ(model.SwingHorizontal, c.horizontal);
    EXPECT_EQ(model.DemandControl, c.demand);
  }
}

TEST(SpecialModes, ReadAdvAsTheUnitsWriteIt) {
  struct Case {
    std::string adv;
    SpecialModes modes;
    std::string again;
  };
  const Case cases[] = {
      {"", {}, ""},
      {"2", {.Powerful = true}, "2"},
      {"12", {.Econo = true}, "12"},
      {"13", {.Streamer = true}, "13"},
      {"2/13", {.Powerful = true, .Streamer = true}, "2/13"},
      {"12/13", {.Econo = true, .Streamer = true}, "12/13"},
      // Codes of modes brisko does not know are passed over.
      {"13/2/99", {.Powerful = true, .Streamer = true}, "2/13"},
      {"1", {}, ""},
      {"/", {}, ""},
      {"2/", {.Powerful = true}, "2"},
      {"212", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adv);
    SpecialModes modes = SpecialModes::FromAdv(c.adv);
    EXPECT_EQ(modes, c.modes);
    EXPECT_EQ(modes.Adv(), c.again);
  }
}

}  // namespace
}  // namespace daikin
