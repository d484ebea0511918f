/*
 * Runs a real mosquitto as a child process and talks to it through mosquitto_sub and
 * mosquitto_pub. The constructor picks ports; start() writes the configuration, launches the
 * broker and sets process_ only once its log says it runs, which the constructor, Kill() and
 * Restart() all go by. A Subscriber takes lines from its child only while Await, Last or Messages
 * runs: readFor() moves them into messages_, which the three then search. Subscriber and Publish
 * use the plain port even when the broker also has a TLS listener.
 */
#include "tests/serve/broker.hpp"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "tests/support/closed_port.hpp"

namespace serve_test {

using Clock = std::chrono::steady_clock;

Broker::Broker(BrokerOptions options) : options_(std::move(options)) {
  // A port the kernel gave and took back; taken by another within the
  // moment, the broker says so and the next one is tried.
  for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
    port_ = support::ClosedPort().Port();
    if (!options_.certificate.empty()) tlsPort_ = support::ClosedPort().Port();
    start();
  }
  // Reached when all five tries met a port in use or saw no "running" line in time; any other
  // error has already thrown from start().
  if (!process_) throw std::runtime_error("mosquitto did not start");
}

Broker::~Broker() { Kill(); }

std::string Broker::Url() const {
  // By name, not address: the certificates the tests make carry DNS:localhost, and the client
  // checks the name.
  if (!options_.certificate.empty()) return "mqtts://localhost:" + std::to_string(tlsPort_);
  return "mqtt://127.0.0.1:" + std::to_string(port_);
}

void Broker::start() {
  // As root it would change to the user mosquitto, who cannot read the
  // test's files: it stays whoever runs the test.
  std::string conf = "user " + std::string(getpwuid(getuid())->pw_name) +
                     "\nper_listener_settings false\npersistence false\nlog_dest stderr\n"
                     "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                     "listener " +
                     std::to_string(port_) + " 127.0.0.1\n";
  // The TLS listener joins the plain one, and with per_listener_settings false the access rules
  // below hold for both.
  if (!options_.certificate.empty()) {
    conf += "listener " + std::to_string(tlsPort_) + " 127.0.0.1\ncertfile " +
            options_.certificate + "\nkeyfile " + options_.privateKey + "\n";
  }
  if (options_.users.empty()) {
    conf += "allow_anonymous true\n";
  } else {
    std::string passwords;
    for (const auto& [user, password] : options_.users) passwords += user + ":" + password + "\n";
    std::string file = dir_.Write("passwords", passwords);
    // mosquitto_passwd hashes the file in place.
    support::ProcessOptions hash;
    // Each start() writes the plain passwords afresh before this, so a restart never hashes a
    // hash.
    hash.argv = {"/usr/bin/mosquitto_passwd", "-U", file};
    support::ProcessResult hashed = support::Run(hash);
    if (hashed.exit_code != 0) throw std::runtime_error("mosquitto_passwd: " + hashed.err);
    conf += "allow_anonymous false\npassword_file " + file + "\n";
  }
  std::string confFile = dir_.Write("mosquitto.conf", conf);
  support::ProcessOptions run;
  run.argv = {"/usr/bin/env"};
  if (!options_.opensslConf.empty()) run.argv.push_back("OPENSSL_CONF=" + options_.opensslConf);
  // Its log on standard error, which is not buffered, read as standard output.
  run.argv.insert(run.argv.end(), {"/bin/sh", "-c", "exec mosquitto -c \"$0\" 2>&1", confFile});
  // exec lets mosquitto take over the shell's pid, so the SIGKILL of Kill() hits the broker
  // itself. The path travels as $0 and needs no quoting.
  auto process = std::make_unique<support::Background>(run);
  auto deadline = Clock::now() + milliseconds(10000);
  while (Clock::now() < deadline) {
    std::string line = process->ReadLine(milliseconds(200));
    if (line.find("running") != std::string::npos) {
      process_ = std::move(process);
      return;
    }
    // Tested before "Error", as the same line may hold both: this one must return with process_
    // null so that the constructor tries other ports, not throw.
    if (line.find("Address already in use") != std::string::npos) return;
    if (line.find("Error") != std::string::npos) throw std::runtime_error("mosquitto: " + line);
  }
}

void Broker::Kill() {
  if (!process_) return;
  process_->Signal(SIGKILL);
  // The old process has to be gone before Restart() binds the same port again.
  process_->Wait(milliseconds(5000));
  process_.reset();
}

void Broker::Restart() {
  Kill();
  // One try only, on the old ports, since clients hold the URL they were given.
  start();
  if (!process_) throw std::runtime_error("mosquitto did not start again");
}

Subscriber::Subscriber(const Broker& broker, const std::vector<std::string>& topics,
                       std::vector<std::string> extra) {
  support::ProcessOptions run;
  // -d: its debug lines tell when the subscription holds; line-buffered,
  // each comes as it is written.
  run.argv = {"/usr/bin/stdbuf",
              "-oL",
              "/usr/bin/mosquitto_sub",
              "-h",
              "127.0.0.1",
              "-p",
              std::to_string(broker.port()),
              "-v",
              "-d",
              "-F",
              "=> %t %p"};
  run.argv.insert(run.argv.end(), extra.begin(), extra.end());
  for (const std::string& topic : topics) run.argv.insert(run.argv.end(), {"-t", topic});
  process_ = std::make_unique<support::Background>(run);
  auto deadline = Clock::now() + milliseconds(10000);
  while (Clock::now() < deadline) {
    // Waiting for the broker's SUBACK means that a message published after construction is not
    // missed.
    if (process_->ReadLine(milliseconds(200)).find("SUBACK") != std::string::npos) return;
  }
  throw std::runtime_error("mosquitto_sub did not subscribe");
}

bool Subscriber::readFor(milliseconds limit) {
  std::string line = process_->ReadLine(limit);
  if (line.empty()) return false;
  // A debug line counts as read but is not kept, so Messages() reads on past it. The later lines
  // of a payload with line breaks lack the mark too and are dropped.
  if (!line.starts_with("=> ")) return true;
  std::size_t space = line.find(' ', 3);
  if (space == std::string::npos) {
    messages_.emplace_back(line.substr(3), "");
  } else {
    messages_.emplace_back(line.substr(3, space - 3), line.substr(space + 1));
  }
  return true;
}

std::optional<std::string> Subscriber::Await(const std::string& topic, const std::string& text,
                                             milliseconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    std::size_t& from = taken_[topic];
    for (; from < messages_.size(); ++from) {
      const auto& [got, payload] = messages_[from];
      // Messages passed over are spent for this topic as well: after "offline", "online", awaiting
      // "online" leaves from at 2, and a later await of "offline" needs a new one. Other topics
      // keep their own place.
      if (got == topic && payload.find(text) != std::string::npos) return messages_[from++].second;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    readFor(milliseconds(100));
  }
}

std::optional<std::string> Subscriber::Last(const std::string& topic) {
  Messages();
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    if (it->first == topic) return it->second;
  }
  return std::nullopt;
}

// The reference is to the live list, which later calls may extend; Await's places in it stay as
// they are.
const std::vector<std::pair<std::string, std::string>>& Subscriber::Messages() {
  // Whatever has come: until no line comes within a moment.
  while (readFor(milliseconds(50))) {
  }
  return messages_;
}

bool Publish(const Broker& broker, const std::string& topic, const std::string& payload,
             std::vector<std::string> extra) {
  support::ProcessOptions run;
  run.argv = {"/usr/bin/mosquitto_pub",
              "-h",
              "127.0.0.1",
              "-p",
              std::to_string(broker.port()),
              "-t",
              topic,
              "-m",
              payload};
  run.argv.insert(run.argv.end(), extra.begin(), extra.end());
  // Success tells only that mosquitto_pub ended well; whether the service acted shows in its
  // result topic.
  return support::Run(run).exit_code == 0;
}

}  // namespace serve_test
