// daikin-controller, a client that real users run, against brisko-sim: it
// reads everything it knows and switches power, mode, temperature and fan
// and the special modes (as GET requests, and as the POST requests it sends
// by default), and what it reads must agree with what `brisko status` and
// `brisko -o json status` read from the same simulator, and with what
// `brisko on` set. It has no support for the JSON interface,
// which it must then refuse cleanly.
//
//   node daikin_controller.js BRISKO_SIM BRISKO NODE_MODULES
//
// Prints each request and what came back; exits 1 on the first
// disagreement, 77 when daikin-controller is not installed.
'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const [simPath, briskoPath, modules] = process.argv.slice(2);
const controllerPath = path.join(modules, 'daikin-controller');
if (!fs.existsSync(controllerPath)) {
  console.log(`daikin-controller is not installed in ${modules} (scripts/peers installs it)`);
  process.exit(process.env.BRISKO_PEERS_REQUIRED ? 1 : 77);
}
const { DaikinAC } = require(controllerPath);
const { version } = require(path.join(controllerPath, 'package.json'));
assert.equal(version, '2.1.0', 'the version scripts/peers installs');

// Nothing here may take long: the simulator answers at once.
const kRunLimitMs = 60000;
setTimeout(() => {
  console.log(`still running after ${kRunLimitMs} ms`);
  process.exit(1);
}, kRunLimitMs).unref();

const kSeed = '24';
const running = [];

// brisko keeps its cache in the run's folder, never the user's.
function briskoEnv(dir) {
  return { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') };
}

// brisko-sim on a free loopback port; resolves to its address.
function startSim(args) {
  const sim = spawn(simPath, ['--listen', '127.0.0.1:0', '--seed', kSeed, ...args], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  running.push(sim);
  return new Promise((resolve, reject) => {
    sim.on('error', reject);
    readline.createInterface({ input: sim.stdout }).once('line', (line) => {
      const address = line.replace(/^listening on /, '');
      if (address === line) reject(new Error(`brisko-sim said: ${line}`));
      resolve(address);
    });
  });
}

// What came back, short: a control record carries some forty per-mode
// memories besides what brisko shows.
function shown(result) {
  if (!result || !('targetHumidityModeH' in result)) return JSON.stringify(result);
  const { power, mode, targetTemperature, targetHumidity, fanRate, fanDirection, specialMode } =
    result;
  const main = { power, mode, targetTemperature, targetHumidity, fanRate, fanDirection, specialMode };
  return `${JSON.stringify(main)} and ${Object.keys(result).length - 7} more`;
}

// daikin-controller's callbacks as promises, each call shown as it goes.
function call(what, start) {
  return new Promise((resolve, reject) => {
    start((err, result) => {
      if (err) {
        console.log(`  ${what}\n    -> error: ${err.message}`);
        reject(err);
        return;
      }
      console.log(`  ${what}\n    -> ${shown(result)}`);
      resolve(result);
    });
  });
}

// By GET, as adapters on firmware 1.x need it; with post, daikin-controller's
// own default: its writes as POST with a form body.
function connect(address, { post = false } = {}) {
  return new Promise((resolve, reject) => {
    const unit = new DaikinAC(address, post ? {} : { useGetToPost: true }, (err) =>
      err ? reject(err) : resolve(unit),
    );
  });
}

// `brisko -o json status` of the unit, as its one object.
function briskoJson(address) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brisko-peer-'));
  try {
    const out = execFileSync(briskoPath, ['-q', '-o', 'json', 'status', '--address', address], {
      cwd: dir,
      encoding: 'utf8',
      timeout: 20000,
    });
    return JSON.parse(out);
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

// `brisko status` of the unit, as label: value.
function briskoStatus(address) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brisko-peer-'));
  try {
    const out = execFileSync(briskoPath, ['status', '-q', '--address', address], {
      cwd: dir,
      env: briskoEnv(dir),
      encoding: 'utf8',
      timeout: 20000,
    });
    console.log(`  brisko status -q --address ${address}\n    -> ${out.trim().split('\n').join(' | ')}`);
    const block = {};
    for (const line of out.split('\n').slice(1)) {
      const colon = line.indexOf(': ');
      if (colon > 0) block[line.slice(0, colon)] = line.slice(colon + 2);
    }
    return block;
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

const kModes = { 0: 'Auto', 1: 'Auto (1)', 2: 'Dehumidify', 3: 'Cool', 4: 'Heat', 6: 'Fan', 7: 'Auto (7)' };
const kFans = { A: 'Auto', B: 'Silent', 3: '1', 4: '2', 5: '3', 6: '4', 7: '5' };
const kLouvres = { 0: 'Stopped', 1: 'Vertical', 2: 'Horizontal', 3: 'Both' };
// A placeholder ("-" while off) reads as NaN there and as N/A in brisko.
const tenth = (value) => {
  if (Number.isNaN(value)) return 'N/A';
  return typeof value === 'number' ? value.toFixed(1) : String(value);
};
const kwh = (tenths) => `${(tenths / 10).toFixed(1)} kWh`;

// What daikin-controller read, in brisko's words, beside what brisko read.
function agree(read, block) {
  const { basic, control, sensor, weekEx } = read;
  const expected = {
    Name: basic.name,
    'Firmware Version': basic.adapterVersion.replaceAll('_', '.'),
    Power: control.power ? 'On' : 'Off',
    Mode: kModes[control.mode],
    'Set temperature': tenth(control.targetTemperature),
    'Set humidity': String(control.targetHumidity),
    'Fan speed': kFans[control.fanRate],
    'Fan louvre': kLouvres[control.fanDirection],
    'Inside temperature': tenth(sensor.indoorTemperature),
    'Inside humidity': String(sensor.indoorHumidity),
    'Outside temperature': tenth(sensor.outdoorTemperature),
    'Power consumption cooling': kwh(weekEx.coolWeek[0]),
    'Power consumption heating': kwh(weekEx.heatWeek[0]),
  };
  for (const [label, value] of Object.entries(expected)) {
    assert.equal(block[label], value, `${label}: daikin-controller read ${value}, brisko ${block[label]}`);
  }
  console.log(`  agree: ${Object.keys(expected).join(', ')}`);
}

// The readings the block leaves out, as daikin-controller and brisko's JSON
// read them: the compressor's frequency and the error codes.
function agreeOnReadings(read, object) {
  const { basic, sensor } = read;
  assert.equal(object.compressor_hz, sensor.cmpfreq, 'cmpfreq');
  assert.equal(object.error_code, basic.error, 'err of basic_info');
  assert.equal(sensor.error, basic.error, 'err of the sensor reply');
  assert.ok(Number.isInteger(object.wifi_rssi_dbm) && object.wifi_rssi_dbm < 0, 'radio1');
  assert.ok(Number.isInteger(object.power_draw_w), 'mompow');
  console.log(`  agree: compressor_hz ${object.compressor_hz}, error_code ${object.error_code}`);
}

async function readEverything(unit) {
  const read = {
    basic: await call('GET /common/basic_info', (cb) => unit.getCommonBasicInfo(cb)),
    remote: await call('GET /aircon/get_remote_method', (cb) => unit.getCommonRemoteMethod(cb)),
    model: await call('GET /aircon/get_model_info', (cb) => unit.getACModelInfo(cb)),
    control: await call('GET /aircon/get_control_info', (cb) => unit.getACControlInfo(cb)),
    sensor: await call('GET /aircon/get_sensor_info', (cb) => unit.getACSensorInfo(cb)),
    week: await call('GET /aircon/get_week_power', (cb) => unit.getACWeekPower(cb)),
    weekEx: await call('GET /aircon/get_week_power_ex', (cb) => unit.getACWeekPowerExtended(cb)),
    year: await call('GET /aircon/get_year_power', (cb) => unit.getACYearPower(cb)),
    yearEx: await call('GET /aircon/get_year_power_ex', (cb) => unit.getACYearPowerExtended(cb)),
  };
  // The week's series and the day's totals are one record.
  assert.equal(read.week.data.length, 7);
  assert.equal(read.week.data[6], (read.weekEx.heatWeek[0] + read.weekEx.coolWeek[0]) * 100);
  assert.equal(read.year.previousYear.length, 12);
  assert.equal(read.yearEx.heatCurrentYear.length, 12);
  return read;
}

async function classicUnit() {
  console.log(`brisko-sim --seed ${kSeed} (classic)`);
  const address = await startSim([]);
  const unit = await connect(address);
  const first = await readEverything(unit);
  agree(first, briskoStatus(address));
  agreeOnReadings(first, briskoJson(address));

  const switches = [
    { power: true, mode: 4, targetTemperature: 22.5, fanRate: 5 },
    { mode: 3, targetTemperature: 26, fanRate: 'B' },
    { power: false },
  ];
  for (const change of switches) {
    const control = await call(`set_control_info ${JSON.stringify(change)}`, (cb) =>
      unit.setACControlInfo(change, cb),
    );
    for (const [key, value] of Object.entries(change)) assert.equal(control[key], value, key);
    agree(await readEverything(unit), briskoStatus(address));
  }
  await specialModes(unit, address);
}

// Special modes as daikin-controller switches them (POST turned GET; the
// streamer as en_streamer=), and as brisko does, each read back by the
// other through the control reply's adv.
async function specialModes(unit, address) {
  const { SpecialModeKind } = require(controllerPath);
  await call('set_control_info {"power":true}', (cb) => unit.setACControlInfo({ power: true }, cb));
  const steps = [
    [{ state: 1, kind: SpecialModeKind.POWERFUL }, '2'],
    [{ state: 1, kind: SpecialModeKind.STREAMER }, '2/13'],
  ];
  for (const [request, adv] of steps) {
    const answer = await call(`set_special_mode ${JSON.stringify(request)}`, (cb) =>
      unit.setACSpecialMode(request, cb),
    );
    assert.equal(answer.specialMode, adv, 'the special modes set_special_mode answers');
  }
  for (const [options, adv] of [[['--econo', 'on', '--swing', 'both'], '12/13'], [['--streamer', 'off'], '12']]) {
    briskoOn(address, options);
    const control = await call('GET /aircon/get_control_info', (cb) => unit.getACControlInfo(cb));
    assert.equal(control.specialMode, adv, `the special modes after brisko on ${options.join(' ')}`);
  }
  const control = await call('GET /aircon/get_control_info', (cb) => unit.getACControlInfo(cb));
  assert.equal(control.fanDirection, 3, 'the louvre brisko set');
}

function briskoOn(address, options) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brisko-peer-'));
  try {
    const args = ['on', '-q', '--address', address, ...options];
    const out = execFileSync(briskoPath, args, {
      cwd: dir,
      env: briskoEnv(dir),
      encoding: 'utf8',
      timeout: 20000,
    });
    console.log(`  brisko ${args.join(' ')}\n    -> ${out.trim()}`);
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

// daikin-controller's default: every write a POST with a form body, which
// newer adapters take as a GET (its author's on firmware 3.3.6); those on
// 1.x answer PARAM NG until the client sends GET (ioBroker.daikin #38),
// which the simulator's --get-only is.
async function postWrites() {
  const { SpecialModeKind } = require(controllerPath);
  console.log(`brisko-sim --seed ${kSeed} (classic), writes by POST`);
  const address = await startSim([]);
  const unit = await connect(address, { post: true });
  const change = { power: true, mode: 4, targetTemperature: 23, fanRate: 'B' };
  await call(`POST set_control_info ${JSON.stringify(change)}`, (cb) =>
    unit.setACControlInfo(change, cb),
  );
  const block = briskoStatus(address);
  assert.equal(block.Power, 'On');
  assert.equal(block.Mode, 'Heat');
  assert.equal(block['Set temperature'], '23.0');
  assert.equal(block['Fan speed'], 'Silent');
  const answer = await call('POST set_special_mode {"state":1,"kind":1}', (cb) =>
    unit.setACSpecialMode({ state: 1, kind: SpecialModeKind.POWERFUL }, cb),
  );
  assert.equal(answer.specialMode, '2');
  assert.equal(briskoJson(address).special_modes.powerful, true);

  console.log(`brisko-sim --seed ${kSeed} --get-only (classic)`);
  const old = await startSim(['--get-only']);
  const refusing = await connect(old, { post: true });
  await assert.rejects(
    call('POST set_control_info {"power":false}', (cb) =>
      refusing.setACControlInfo({ power: false }, cb),
    ),
    /PARAM NG/,
  );
  assert.equal(briskoStatus(old).Power, 'On');
  const byGet = await connect(old);
  await call('GET set_control_info {"power":false}', (cb) => byGet.setACControlInfo({ power: false }, cb));
  assert.equal(briskoStatus(old).Power, 'Off');
}

async function jsonUnit() {
  console.log(`brisko-sim --seed ${kSeed} --protocol dsiot`);
  const address = await startSim(['--protocol', 'dsiot']);
  // Its classic paths answer 404 with an empty body, which daikin-controller
  // cannot parse: it has no support for this interface.
  await assert.rejects(connect(address), (err) => {
    console.log(`  GET /common/basic_info\n    -> error: ${err.message}`);
    return err.message.startsWith('Cannot parse response');
  });
  const block = briskoStatus(address);
  assert.equal(block['Firmware Version'], '2.8.0');
}

(async () => {
  try {
    await classicUnit();
    await postWrites();
    await jsonUnit();
    console.log('daikin-controller and brisko agree');
  } catch (err) {
    console.log(`FAILED: ${err.message}`);
    process.exitCode = 1;
  } finally {
    for (const sim of running) sim.kill('SIGTERM');
  }
})();
