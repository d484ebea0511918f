/*
 * Follows a fault from its text to the response it spoils. Faults::Add parses and stores one
 * ENDPOINT=KIND, For merges those that apply to a path into a FaultSet, and Shape applies that set
 * to an Answer to give the status and body. Add returns an error that tests true on failure.
 */
#include "cmd/brisko-sim/faults.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {
namespace {

TEST(Faults, RefusesMalformedFaults) {
  struct Case {
    std::string fault, message;
  };
  // The first equals sign ends the endpoint and the rest is the kind, so "/a=hang=1" complains of
  // "hang=1". Kinds are case-sensitive, and numbers must be complete and in range: 86400001 is one
  // millisecond more than a day.
  const Case cases[] = {
      {"hang", "want ENDPOINT=KIND, ENDPOINT a path or *"},
      {"=hang", "want ENDPOINT=KIND, ENDPOINT a path or *"},
      {"common/basic_info=hang", "want ENDPOINT=KIND, ENDPOINT a path or *"},
      {"/a=", "invalid fault kind \"\""},
      {"/a=nope", "invalid fault kind \"nope\""},
      {"/a=hang=1", "invalid fault kind \"hang=1\""},
      {"/a=Hang", "invalid fault kind \"Hang\""},
      {"/a=status=99", "invalid fault kind \"status=99\""},
      {"/a=status=1000", "invalid fault kind \"status=1000\""},
      {"/a=status=", "invalid fault kind \"status=\""},
      {"/a=delay=-1", "invalid fault kind \"delay=-1\""},
      {"/a=delay=1s", "invalid fault kind \"delay=1s\""},
      {"/a=delay=86400001", "invalid fault kind \"delay=86400001\""},
      {"/a=idle-close=", "invalid fault kind \"idle-close=\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Faults faults;
    brisko::Error err = faults.Add(c.fault);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.message);
    // Each row has its own Faults, so this shows that a refused fault is not stored.
    EXPECT_TRUE(faults.empty());
  }
}

TEST(Faults, CombineForAPath) {
  Faults faults;
  for (const char* fault :
       {"*=delay=100", "/s=ret=NG", "/s=status=503", "/s=ret=LPW NG", "/s=body=a=b,c=d", "*=no-ret",
        "/h=hang", "/h=idle-close=0", "/x=close", "/x=huge", "*=delay=5"}) {
    ASSERT_FALSE(faults.Add(fault)) << fault;
  }
  // Faults for "*" and for the path add up, and a later one of the same kind replaces the earlier:
  // the delay is 5, not 100, and ret is "LPW NG", not "NG". The body keeps its own equals signs
  // and comma.
  FaultSet s = faults.For("/s");
  EXPECT_EQ(s.ret, "LPW NG");
  EXPECT_EQ(s.status, 503u);
  EXPECT_EQ(s.body, "a=b,c=d");
  EXPECT_EQ(s.delay, std::chrono::milliseconds(5));
  EXPECT_TRUE(s.no_ret);
  EXPECT_FALSE(s.hang);

  FaultSet h = faults.For("/h");
  EXPECT_TRUE(h.hang);
  // Zero is a valid time here, unlike the empty "idle-close=" that Add refuses.
  EXPECT_EQ(h.idle_close, std::chrono::milliseconds(0));
  EXPECT_FALSE(h.ret);

  FaultSet x = faults.For("/x");
  EXPECT_TRUE(x.close && x.huge);
  FaultSet other = faults.For("/other");
  EXPECT_EQ(other.delay, std::chrono::milliseconds(5));
  EXPECT_FALSE(other.close || other.huge || other.hang || other.status || other.body);
}

TEST(Faults, ShapeTheAnswer) {
  struct Case {
    std::vector<std::string> faults_given;
    unsigned status;
    std::string body;
  };
  // An empty value still counts as given: "ret=" sends an empty ret and "body=" an empty body. A
  // body replaces the whole text unescaped, even beside a ret fault, and no-ret wins over ret.
  const Case cases[] = {
      {{}, 200, "ret=OK,htemp=24.0"},
      {{"/p=ret=PARAM NG"}, 200, "ret=PARAM NG,htemp=24.0"},
      {{"/p=ret="}, 200, "ret=,htemp=24.0"},
      {{"/p=no-ret"}, 200, "htemp=24.0"},
      {{"/p=ret=NG", "/p=no-ret"}, 200, "htemp=24.0"},
      {{"/p=status=500"}, 500, "ret=OK,htemp=24.0"},
      {{"/p=body=x\"y\nz", "/p=ret=NG"}, 200, "x\"y\nz"},
      {{"/p=body="}, 200, ""},
      {{"*=status=404", "/p=status=201"}, 201, "ret=OK,htemp=24.0"},
  };
  Answer answer{200, Reply().Add("ret", "OK").Add("htemp", "24.0")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults_given.empty() ? "none" : c.faults_given.front());
    Faults faults;
    for (const auto& fault : c.faults_given) ASSERT_FALSE(faults.Add(fault));
    Response response = Shape(answer, faults.For("/p"));
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
  }
}

}  // namespace
}  // namespace sim
