// Replies as real units send them, firmware quirks included.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "api/key_value/reply.hpp"
#include "api/records/basic_info.hpp"
#include "api/records/control_info.hpp"
#include "api/records/power_info.hpp"
#include "api/records/sensor_info.hpp"

namespace daikin {
namespace {

struct Reply {
  const char* note;
  std::string body;
  std::string want;  // the record's display text
};

template <class Record, std::size_t N>
void readAll(const Reply (&replies)[N]) {
  for (const Reply& r : replies) {
    SCOPED_TRACE(r.note);
    ReplyMap reply;
    Error err = detail::parseResponse(r.body, reply);
    ASSERT_FALSE(err) << err.Message();
    Record record;
    err = record.populate(reply);
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(record.String(), r.want);
  }
}

std::string identity(const char* name, const char* version, const char* revision) {
  return std::string("Name: ") + name + "\nType: aircon\nFirmware Version: " + version +
         "\nRevision: " + revision;
}

TEST(RealReplies, BasicInfo) {
  const Reply replies[] = {
      {"adapter fw 1.2.54",
       "ret=OK,type=aircon,reg=eu,dst=1,ver=1_2_54,rev=203DE8C,pow=1,err=0,location=0,"
       "name=%4e%6f%74%74%65,icon=3,method=home only,port=30050,id=,pw=,lpw_flag=0,adp_kind=3,"
       "pv=3.20,cpv=3,cpv_minor=20,led=1,en_setzone=1,mac=409F38D107AC,adp_mode=run,en_hol=0,"
       "ssid1=Pinguino Curioso,radio1=-35,grp_name=,en_grp=0",
       identity("Notte", "1.2.54", "203DE8C")},
      {"fw 1.19.0, keys in another order",
       "ret=OK,type=aircon,reg=th,adp_kind=4,ver=1_19_0,rev=17330723,pv=3.40,cpv=3,cpv_minor=40,"
       "pow=0,err=0,location=0,name=%44%61%69%6b%69%6e%41%50%39%36%31%36%32,icon=0,instform=0,"
       "method=home only,port=0,id=,pw=,lpw_flag=0,led=1,dst=1,en_setzone=1,mac=9C50D1BD7812,"
       "ssid=DaikinAP96162,adp_mode=ap_run,grp_name=,en_grp=0,en_hol=0,edid=0000000003708558,"
       "sw_id=1900292A",
       identity("DaikinAP96162", "1.19.0", "17330723")},
      {"no rev; Wi-Fi name with unquoted commas",
       "ret=OK,type=aircon,reg=eu,dst=1,ver=2_6_0,pow=0,err=0,location=0,"
       "name=%4b%6c%69%6d%61%20%4a%61%6e%61,icon=0,method=home only,port=30050,id=,pw=,"
       "lpw_flag=0,adp_kind=2,pv=0,cpv=0,cpv_minor=00,led=0,en_setzone=1,mac=A408EACC91D4,"
       "adp_mode=run,en_hol=0,grp_name=%4b%69%6e%64%65%72,en_grp=1,"
       "ssid1=(/) (\xc2\xb0,,\xc2\xb0) (/)",
       identity("Klima Jana", "2.6.0", "")},
      {"the same unit, asking for a local password",
       "ret=OK,type=aircon,reg=eu,dst=1,ver=2_6_0,pow=0,err=0,location=0,"
       "name=%4b%6c%69%6d%61%20%4a%61%6e%61,icon=0,method=home only,port=30050,id=,pw=,"
       "lpw_flag=1,adp_kind=2,pv=0,cpv=0,cpv_minor=00,led=0,en_setzone=1,mac=A408EACC91D4,"
       "adp_mode=run,en_hol=0,grp_name=%4b%69%6e%64%65%72,en_grp=1",
       identity("Klima Jana", "2.6.0", "")},
      {"fw 1.2.51",
       "ret=OK,type=aircon,reg=eu,dst=1,ver=1_2_51,rev=D3A0C9F,pow=1,err=0,location=0,"
       "name=%4b%61%69%52%6f%20%4f%66%66%69%63%65,icon=3,method=home only,port=30050,id=,pw=,"
       "lpw_flag=0,adp_kind=3,pv=3.20,cpv=3,cpv_minor=20,led=1,en_setzone=1,mac=809133E80498,"
       "adp_mode=run,en_hol=0,grp_name=,en_grp=0",
       identity("KaiRo Office", "1.2.51", "D3A0C9F")},
      {"UTF-8 name",
       "ret=OK,type=aircon,reg=eu,dst=1,ver=1_2_51,rev=D3A0C9F,pow=1,err=0,location=0,"
       "name=%79%6c%c3%a4%61%75%6c%61,icon=0,method=home only,port=30050,id=,pw=,lpw_flag=0,"
       "adp_kind=3,pv=2,cpv=2,cpv_minor=00,led=1,en_setzone=1,mac=D0C5D3042E82,adp_mode=run,"
       "en_hol=0,grp_name=,en_grp=0",
       identity("yl\xc3\xa4"
                "aula",
                "1.2.51", "D3A0C9F")},
      {"fw 2.3.0 with subtype",
       "ret=OK,type=aircon,subtype=qa,reg=eu,dst=1,ver=2_3_0,rev=F45236EA,pow=0,err=0,"
       "location=0,name=%44%61%69%6b%69%6e%20%52%45,icon=31,method=polling,port=30050,id=,"
       "lpw_flag=0,adp_kind=4,pv=0,cpv=0,led=1,en_setzone=1,mac=409F38D107AC,ssid=Daikin,"
       "adp_mode=ap_run,en_hol=0,grp_name=,en_grp=0,edid=0000000003708559,sw_id=19002959,pw=,"
       "ssid1=Daikin,radio1=-52",
       identity("Daikin RE", "2.3.0", "F45236EA")},
  };
  readAll<BasicInfo>(replies);
}

TEST(RealReplies, AdapterWithoutThisInterfaceIsRefused) {
  ReplyMap reply;
  Error err = detail::parseResponse("Page Not Found /common/basic_info", reply);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(),
            "not a unit reply, no key=value field in \"Page Not Found /common/basic_info\"");
}

std::string settings(const char* power, const char* mode, const char* temperature,
                     const char* humidity, const char* fan, const char* louvre) {
  return std::string("Power: ") + power + "\nMode: " + mode + "\nSet temperature: " + temperature +
         "\nSet humidity: " + humidity + "\nFan speed: " + fan + "\nFan louvre: " + louvre;
}

TEST(RealReplies, ControlInfo) {
  const Reply replies[] = {
      {"dehumidify: target temperature M",
       "ret=OK,pow=1,mode=2,adv=,stemp=M,shum=50,dt1=25.0,dt2=M,dt3=25.0,dt4=25.0,dt5=25.0,"
       "dt7=25.0,dh1=AUTO,dh2=50,dh3=0,dh4=0,dh5=0,dh7=AUTO,dhh=50,b_mode=2,b_stemp=M,b_shum=50,"
       "alert=255,f_rate=A,f_dir=0,b_f_rate=5,b_f_dir=0,dfr1=5,dfr2=5,dfr3=A,dfr4=5,dfr5=5,"
       "dfr6=3,dfr7=5,dfrh=5,dfd1=0,dfd2=0,dfd3=2,dfd4=0,dfd5=0,dfd6=2,dfd7=0,dfdh=0,dmnd_run=0,"
       "en_demand=0",
       settings("On", "Dehumidify", "N/A", "50", "Auto", "Stopped")},
      {"fan mode",
       "ret=OK,pow=1,mode=6,adv=,stemp=--,shum=--,dt1=22.0,dt2=M,dt3=22.0,dt4=25.0,dt5=25.0,"
       "dt7=22.0,dh1=0,dh2=0,dh3=0,dh4=0,dh5=0,dh7=0,dhh=50,b_mode=6,b_stemp=--,b_shum=--,"
       "alert=255,f_rate=A,f_dir=0,b_f_rate=A,b_f_dir=0,dfr1=B,dfr2=B,dfr3=B,dfr4=5,dfr5=5,"
       "dfr6=A,dfr7=B,dfrh=5,dfd1=0,dfd2=0,dfd3=0,dfd4=0,dfd5=0,dfd6=0,dfd7=0,dfdh=0,dmnd_run=0,"
       "en_demand=0",
       settings("On", "Fan", "N/A", "N/A", "Auto", "Stopped")},
      {"fan mode without f_rate and f_dir",
       "ret=OK,pow=0,mode=6,adv=,stemp=--,shum=--,dt1=26.0,dt2=M,dt3=26.0,dt4=25.0,dt5=25.0,"
       "dt7=26.0,dh1=0,dh2=50,dh3=0,dh4=0,dh5=0,dh7=0,dhh=50,b_mode=6,b_stemp=--,b_shum=--,"
       "alert=255",
       settings("Off", "Fan", "N/A", "N/A", "Unknown Fan []", "Stopped")},
      {"heat",
       "ret=OK,pow=1,mode=4,adv=13,stemp=24.0,shum=0,dt1=25.0,dt2=M,dt3=22.0,dt4=24.0,dt5=24.0,"
       "dt7=25.0,dh1=AUTO,dh2=50,dh3=0,dh4=0,dh5=0,dh7=AUTO,dhh=50,b_mode=4,b_stemp=24.0,"
       "b_shum=0,alert=255,f_rate=6,f_dir=2,b_f_rate=6,b_f_dir=2,dfr1=5,dfr2=5,dfr3=A,dfr4=6,"
       "dfr5=6,dfr6=5,dfr7=5,dfrh=5,dfd1=0,dfd2=0,dfd3=2,dfd4=2,dfd5=2,dfd6=2,dfd7=0,dfdh=0,"
       "dmnd_run=0,en_demand=0",
       settings("On", "Heat", "24.0", "0", "4", "Horizontal")},
      {"cool, keys in another order",
       "ret=OK,pow=1,mode=3,adv=,stemp=26.0,shum=0,dt1=25.0,dt2=M,dt3=26.0,dt4=25.0,dt5=25.0,"
       "dt7=25.0,dh1=AUTO,dh2=50,dh3=0,dh4=0,dh5=0,dh7=AUTO,dhh=50,b_mode=3,b_stemp=26.0,"
       "b_shum=0,alert=255,f_rate=A,b_f_rate=A,dfr1=A,dfr2=A,dfr3=A,dfr4=A,dfr5=A,dfr6=A,dfr7=A,"
       "dfrh=A,f_dir=3,b_f_dir=3,dfd1=0,dfd2=0,dfd3=3,dfd4=3,dfd5=3,dfd6=0,dfd7=0,dfdh=0,"
       "dmnd_run=0,en_demand=0",
       settings("On", "Cool", "26.0", "0", "Auto", "Both")},
      {"cool, switched off",
       "ret=OK,pow=0,mode=3,adv=,stemp=23.0,shum=0,dt1=25.0,dt2=M,dt3=23.0,dt4=27.0,dt5=27.0,"
       "dt7=25.0,dh1=AUTO,dh2=50,dh3=0,dh4=0,dh5=0,dh7=AUTO,dhh=50,b_mode=3,b_stemp=23.0,"
       "b_shum=0,alert=255,f_rate=3,f_dir=0,b_f_rate=A,b_f_dir=0,dfr1=5,dfr2=5,dfr3=A,dfr4=5,"
       "dfr5=5,dfr6=5,dfr7=5,dfrh=5,dfd1=0,dfd2=0,dfd3=0,dfd4=0,dfd5=0,dfd6=0,dfd7=0,dfdh=0",
       settings("Off", "Cool", "23.0", "0", "1", "Stopped")},
      {"mode 7",
       "ret=OK,pow=0,mode=7,adv=,stemp=24.0,shum=0,dt1=24.0,dt2=M,dt3=25.0,dt4=25.0,dt5=25.0,"
       "dt7=24.0,dh1=0,dh2=50,dh3=0,dh4=0,dh5=0,dh7=0,dhh=50,b_mode=7,b_stemp=24.0,b_shum=0,"
       "alert=255,f_rate=4,f_dir=0,b_f_rate=4,b_f_dir=0,dfr1=4,dfr2=5,dfr3=7,dfr4=5,dfr5=5,"
       "dfr6=5,dfr7=4,dfrh=5,dfd1=0,dfd2=0,dfd3=3,dfd4=0,dfd5=0,dfd6=0,dfd7=0,dfdh=0",
       settings("Off", "Auto (7)", "24.0", "0", "2", "Stopped")},
      // Both halves swing: the louvre shows as one.
      {"3D swing: f_dir_ud and f_dir_lr instead of f_dir",
       "ret=OK,pow=1,mode=4,stemp=20.0,shum=0,adv=13,dt1=25.0,dt2=M,dt3=25.0,dt4=20.0,dh1=0,"
       "dh2=0,dh3=0,dh4=0,dhh=0,alert=16,f_rate=B,dfr1=A,dfr2=A,dfr3=A,dfr4=B,dfr6=A,dfrh=0,"
       "f_dir_ud=S,f_dir_lr=S,ndfd1=00,ndfd2=00,ndfd3=00,ndfd4=SS,ndfd6=00,ndfdh=00",
       settings("On", "Heat", "20.0", "0", "Silent", "Both")},
  };
  readAll<ControlInfo>(replies);
}

TEST(RealReplies, DehumidifyingUnitWritesItsTargetBack) {
  ReplyMap reply;
  ASSERT_FALSE(
      detail::parseResponse("ret=OK,pow=1,mode=2,adv=,stemp=M,shum=50,f_rate=A,f_dir=0", reply));
  ControlInfo info;
  ASSERT_FALSE(info.populate(reply));
  info.Power.value = 0;
  std::string query;
  ASSERT_FALSE(info.urlValues(false, query));
  EXPECT_EQ(query, "pow=0&mode=2&f_rate=A&f_dir=0&stemp=N/A&shum=50");
}

std::string readings(const char* inside, const char* humidity, const char* outside) {
  return std::string("Inside temperature: ") + inside + "\nInside humidity: " + humidity +
         "\nOutside temperature: " + outside;
}

TEST(RealReplies, SensorInfo) {
  const Reply replies[] = {
      {"humidity not measured", "ret=OK,htemp=25.0,hhum=-,otemp=21.0,err=0,cmpfreq=40",
       readings("25.0", "N/A", "21.0")},
      {"switched off: outside -", "ret=OK,htemp=24.0,hhum=40,otemp=-,err=0,cmpfreq=0,mompow=1",
       readings("24.0", "40", "N/A")},
      {"both -", "ret=OK,htemp=21.5,hhum=-,otemp=-,err=0,cmpfreq=0",
       readings("21.5", "N/A", "N/A")},
      {"below zero outside", "ret=OK,htemp=24.0,hhum=-,otemp=-7.0,err=0,cmpfreq=40",
       readings("24.0", "N/A", "-7.0")},
      {"with mompow", "ret=OK,htemp=25.0,hhum=-,otemp=26.0,err=0,cmpfreq=0,mompow=1",
       readings("25.0", "N/A", "26.0")},
  };
  readAll<SensorInfo>(replies);
}

std::string energy(const char* cooling, const char* heating) {
  return std::string("Power consumption cooling: ") + cooling +
         " kWh\nPower consumption heating: " + heating + " kWh";
}

TEST(RealReplies, PowerInfo) {
  const Reply replies[] = {
      {"a little cooling",
       "ret=OK,curr_day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "prev_1day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "curr_day_cool=0/0/0/0/0/0/0/0/0/0/1/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "prev_1day_cool=0/1/0/1/0/1/0/1/0/2/3/2/3/1/0/0/0/0/5/1/0/1/1/0",
       energy("0.1", "0.0")},
      {"morning heating",
       "ret=OK,curr_day_heat=0/0/0/0/0/0/0/5/2/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "prev_1day_heat=0/0/0/0/0/0/0/0/3/5/4/2/0/0/0/0/0/0/0/1/5/3/4/0,"
       "curr_day_cool=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "prev_1day_cool=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0",
       energy("0.0", "0.7")},
      {"cooling all day",
       "ret=OK,curr_day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "prev_1day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "curr_day_cool=1/0/0/1/0/1/0/0/0/0/0/1/1/1/0/0/2/2/1/1/1/0/0/0,"
       "prev_1day_cool=0/1/0/1/0/0/1/0/0/0/0/0/0/0/1/0/0/2/1/0/0/0/0/0",
       energy("1.3", "0.0")},
      {"midday heating",
       "ret=OK,curr_day_heat=0/0/0/0/0/0/0/0/0/0/0/0/3/6/1/0/0/0/0/0/0/0/0/0,"
       "prev_1day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "curr_day_cool=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
       "prev_1day_cool=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0",
       energy("0.0", "1.0")},
  };
  readAll<PowerInfo>(replies);
}

}  // namespace
}  // namespace daikin
