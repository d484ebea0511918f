// What reading a unit's replies costs in the process: the reply reader, the
// reply map and each record's fill, on replies of the size and shape units
// send (every key a unit reports, not only the ones the records keep), and
// the value decoders on their own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "api/key_value/reply.hpp"
#include "api/key_value/rows.hpp"
#include "api/records/basic_info.hpp"
#include "api/records/control_info.hpp"
#include "api/records/power_info.hpp"
#include "api/records/sensor_info.hpp"
#include "api/values/fan.hpp"
#include "api/values/kwh.hpp"
#include "api/values/mode.hpp"
#include "api/values/temperature.hpp"

namespace {

// A control reply of a unit cooling at 22.5 degrees, with the remembered
// settings of every mode, the louvre and demand keys around the six that the
// record keeps.
const std::string kControlReply =
    "ret=OK,pow=1,mode=3,adv=,stemp=22.5,shum=0,dt1=24.0,dt2=M,dt3=22.5,dt4=21.0,dt5=21.0,"
    "dt7=24.0,dh1=AUTO,dh2=50,dh3=0,dh4=0,dh5=0,dh7=AUTO,dhh=50,b_mode=3,b_stemp=22.5,b_shum=0,"
    "alert=255,f_rate=A,f_dir=3,b_f_rate=A,b_f_dir=3,dfr1=5,dfr2=5,dfr3=A,dfr4=5,dfr5=5,dfr6=3,"
    "dfr7=5,dfrh=5,dfd1=0,dfd2=0,dfd3=3,dfd4=0,dfd5=0,dfd6=0,dfd7=0,dfdh=0,dmnd_run=0,"
    "en_demand=0";

const std::string kBasicReply =
    "ret=OK,type=aircon,reg=eu,dst=1,ver=3_3_9,rev=3C2F1B7,pow=1,err=0,location=0,"
    "name=%57%6f%68%6e%7a%69%6d%6d%65%72,icon=2,method=home only,port=30050,id=,pw=,"
    "lpw_flag=0,adp_kind=3,pv=3.30,cpv=3,cpv_minor=30,led=1,en_setzone=1,mac=A1B2C3D4E5F6,"
    "adp_mode=run,en_hol=0,ssid1=Gartenhaus,radio1=-52,grp_name=,en_grp=0";

const std::string kSensorReply = "ret=OK,htemp=23.5,hhum=-,otemp=11.0,err=0,cmpfreq=24,mompow=3";

const std::string kPowerReply =
    "ret=OK,"
    "curr_day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
    "prev_1day_heat=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"
    "curr_day_cool=0/0/0/0/0/0/0/0/0/0/1/3/4/5/6/6/5/4/3/2/0/0/0/0,"
    "prev_1day_cool=0/0/0/0/0/0/0/0/0/2/3/4/5/5/5/4/3/2/1/0/0/0/0/0";

const std::string kDayValue = "0/0/0/0/0/0/0/0/0/0/1/3/4/5/6/6/5/4/3/2/0/0/0/0";

// Reads and fills one reply; a failure stops the benchmark, since a figure
// for a reply that is refused would measure the error path.
template <class Record>
void readReply(benchmark::State& state, std::string_view body) {
  daikin::ReplyMap reply;
  Record record;
  if (auto err = daikin::detail::parseResponse(body, reply)) {
    state.SkipWithError(err.Message().c_str());
  } else if (auto fillErr = record.populate(reply)) {
    state.SkipWithError(fillErr.Message().c_str());
  }
  benchmark::DoNotOptimize(record);
}

template <class Record>
void readReplies(benchmark::State& state, const std::string& body) {
  for (auto _ : state) readReply<Record>(state, body);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

// The figure that counts: control replies per second, as items_per_second.
void BM_ControlReply(benchmark::State& state) {
  readReplies<daikin::ControlInfo>(state, kControlReply);
}
BENCHMARK(BM_ControlReply);

void BM_BasicReply(benchmark::State& state) { readReplies<daikin::BasicInfo>(state, kBasicReply); }
BENCHMARK(BM_BasicReply);

void BM_SensorReply(benchmark::State& state) {
  readReplies<daikin::SensorInfo>(state, kSensorReply);
}
BENCHMARK(BM_SensorReply);

void BM_PowerReply(benchmark::State& state) { readReplies<daikin::PowerInfo>(state, kPowerReply); }
BENCHMARK(BM_PowerReply);

// The four replies of one unit's status, one after another.
void BM_ReadUnit(benchmark::State& state) {
  for (auto _ : state) {
    readReply<daikin::BasicInfo>(state, kBasicReply);
    readReply<daikin::ControlInfo>(state, kControlReply);
    readReply<daikin::SensorInfo>(state, kSensorReply);
    readReply<daikin::PowerInfo>(state, kPowerReply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadUnit);

// The parts of a control reply's cost: splitting alone, and the fill of a
// reply map made beforehand.
void BM_ReadRows(benchmark::State& state) {
  for (auto _ : state) {
    daikin::detail::RowReader reader(kControlReply);
    std::size_t fields = 0;
    for (bool more = true; more;) {
      if (auto err = reader.next([&fields](std::string_view) { ++fields; }, more)) {
        state.SkipWithError(err.Message().c_str());
        break;
      }
    }
    benchmark::DoNotOptimize(fields);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRows);

void BM_ParseResponse(benchmark::State& state) {
  for (auto _ : state) {
    daikin::ReplyMap reply;
    if (auto err = daikin::detail::parseResponse(kControlReply, reply)) {
      state.SkipWithError(err.Message().c_str());
    }
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseResponse);

void BM_ControlFill(benchmark::State& state) {
  daikin::ReplyMap reply;
  if (auto err = daikin::detail::parseResponse(kControlReply, reply)) {
    state.SkipWithError(err.Message().c_str());
    return;
  }
  for (auto _ : state) {
    daikin::ControlInfo record;
    if (auto err = record.populate(reply)) state.SkipWithError(err.Message().c_str());
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControlFill);

// The decoders, each on a text that it accepts.
template <class Decode>
void runDecoder(benchmark::State& state, Decode decode) {
  for (auto _ : state) {
    if (auto err = decode()) state.SkipWithError(err.Message().c_str());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TemperatureDecode(benchmark::State& state) {
  daikin::Temperature temperature;
  runDecoder(state, [&] {
    auto err = temperature.decode("stemp", "22.5");
    benchmark::DoNotOptimize(temperature);
    return err;
  });
}
BENCHMARK(BM_TemperatureDecode);

void BM_TemperatureNoReading(benchmark::State& state) {
  daikin::Temperature temperature;
  runDecoder(state, [&] {
    auto err = temperature.decode("otemp", "--");
    benchmark::DoNotOptimize(temperature);
    return err;
  });
}
BENCHMARK(BM_TemperatureNoReading);

void BM_ModeDecode(benchmark::State& state) {
  daikin::Mode mode;
  runDecoder(state, [&] {
    auto err = mode.Decode("3");
    benchmark::DoNotOptimize(mode);
    return err;
  });
}
BENCHMARK(BM_ModeDecode);

void BM_FanDecode(benchmark::State& state) {
  daikin::Fan fan;
  runDecoder(state, [&] {
    auto err = fan.Decode("A");
    benchmark::DoNotOptimize(fan);
    return err;
  });
}
BENCHMARK(BM_FanDecode);

void BM_DayTotal(benchmark::State& state) {
  daikin::KWattHours total;
  runDecoder(state, [&] {
    auto err = daikin::detail::dayTotal("curr_day_cool", kDayValue, total);
    benchmark::DoNotOptimize(total);
    return err;
  });
}
BENCHMARK(BM_DayTotal);

}  // namespace

BENCHMARK_MAIN();
