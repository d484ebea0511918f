#include "cmd/brisko/settings/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/driver/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

class ConfigTest : public TempFolderTest {
 protected:
  std::string File(const std::string& content) { return temp_.Write("config.yaml", content); }

  // Loads like the run, for the default file.
  std::pair<LoadedConfig, brisko::Error> Load(const std::string& content) {
    return LoadConfig(File(content), ConfigPresence::kOptional);
  }
};

TEST_F(ConfigTest, DecodesTheAddress) {
  struct Case {
    std::string content;
    std::string address;
  };
  const Case cases[] = {
      {"", ""},
      {"\n\n", ""},
      {"# only a comment\n", ""},
      {"~\n", ""},
      {"null\n", ""},
      {"---\n", ""},
      {"address: 192.168.1.20\n", "192.168.1.20"},
      {"address: 192.168.1.20:8080\n", "192.168.1.20:8080"},
      {"address: \"10.0.0.1\"\n", "10.0.0.1"},
      {"{address: 10.0.0.2}\n", "10.0.0.2"},
      {"address: !!str 10.0.0.7\n", "10.0.0.7"},
      {"address: &a ! unit.lan\n", "unit.lan"},
      {"address: true\n", "true"},
      {"address:\n", ""},
      {"address: ~\n", ""},
      {"address: null\n", ""},
      {"address: ''\n", ""},
      {"other: 1\nlist: [a, b]\nmap: {address: nested}\n", ""},
      {"other: 1\naddress: unit.local\n", "unit.local"},
      // Quotes that are closed, in the ways each kind of quote allows.
      {"o: 'it''s' # '\naddress: unit.lan\n", "unit.lan"},
      {"o: \"a\\\"b\" # \"\naddress: unit.lan\n", "unit.lan"},
      {"o: !!str &q 'x'\naddress: unit.lan\n", "unit.lan"},
      {"o: don't\naddress: unit.lan\n", "unit.lan"},
      {"? address\n: 10.0.0.4\n", "10.0.0.4"},
      {"? [address]\n: x\naddress: 10.0.0.5\n", "10.0.0.5"},
      // Only the first document counts.
      {"address: first\n---\naddress: second\n", "first"},
      {"address: caf\xc3\xa9.local # \xf0\x9f\x98\x80\n", "caf\xc3\xa9.local"},
      // The null key and the text "~" are two keys.
      {"~: 1\n\"~\": 2\naddress: 10.0.0.6\n", "10.0.0.6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto [loaded, err] = Load(c.content);
    EXPECT_FALSE(err) << err.Message();
    EXPECT_EQ(loaded.config.address, c.address);
  }
}

TEST_F(ConfigTest, RefusesWhatNamesNoUnitPlainly) {
  const std::string kNotAnAddress =
      "not a host name, an IPv4 address of four parts or a bracketed IPv6 address";
  struct Case {
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {"- address\n- 10.0.0.1\n",
       "Unmarshal error: line 1, column 1: the document is a list, not a mapping"},
      {"[]\n", "Unmarshal error: line 1, column 1: the document is a list, not a mapping"},
      {"192.168.1.20\n",
       "Unmarshal error: line 1, column 1: the document is a scalar, not a mapping"},
      {"'~'\n", "Unmarshal error: line 1, column 1: the document is a scalar, not a mapping"},
      {"address: a\naddress: b\n",
       "Unmarshal error: line 2, column 1: duplicate key \"address\", first at line 1, column 1"},
      {"address: a\n'address': b\n",
       "Unmarshal error: line 2, column 1: duplicate key \"address\", first at line 1, column 1"},
      {"other: 1\nother: 2\n",
       "Unmarshal error: line 2, column 1: duplicate key \"other\", first at line 1, column 1"},
      {"~: 1\nnull: 2\n",
       "Unmarshal error: line 2, column 1: duplicate null key, first at line 1, column 1"},
      {"\"~\": 1\n'~': 2\n",
       "Unmarshal error: line 2, column 1: duplicate key \"~\", first at line 1, column 1"},
      {"k: &k address\naddress: a\n*k : b\n",
       "Unmarshal error: line 3, column 1: duplicate key \"address\", first at line 2, column 1"},
      {"outer:\n  a: 1\n  a: 2\n",
       "Unmarshal error: line 3, column 3: duplicate key \"a\", first at line 2, column 3"},
      {"list:\n  - {a: 1, a: 2}\n",
       "Unmarshal error: line 2, column 12: duplicate key \"a\", first at line 2, column 6"},
      {"address: [10.0.0.1]\n",
       "Unmarshal error: line 1, column 10: address is a list, not a scalar"},
      {"address:\n  host: 10.0.0.1\n",
       "Unmarshal error: line 2, column 3: address is a mapping, not a scalar"},
      {"l: &l [x]\naddress: *l\n",
       "Unmarshal error: line 2, column 10: address is an alias: write the address itself"},
      // Only plain text names the unit: `!!int 127` and `!!binary` reached
      // hosts no one meant, and an alias or a merge hides what is read.
      {"address: !!int 127\n",
       "Unmarshal error: line 1, column 10: address is tagged !!int, not !!str"},
      {"address: !!binary MTAuMC4wLjE=\n",
       "Unmarshal error: line 1, column 10: address is tagged !!binary, not !!str"},
      {"address: !!null\n",
       "Unmarshal error: line 1, column 10: address is tagged !!null, not !!str"},
      {"address: !host 10.0.0.1\n",
       "Unmarshal error: line 1, column 10: address is tagged !host, not !!str"},
      {"base: &a 10.0.0.3\naddress: *a\n",
       "Unmarshal error: line 2, column 10: address is an alias: write the address itself"},
      {"<<: {address: 10.0.0.1}\n",
       "Unmarshal error: line 1, column 1: address under a merge key (<<) is not read: write it "
       "at the top level"},
      {"b: &b {address: 10.0.0.1}\n<<: *b\n",
       "Unmarshal error: line 2, column 1: address under a merge key (<<) is not read: write it "
       "at the top level"},
      {"b: &b {address: 10.0.0.1}\nname: x\n<<: [{other: y}, *b]\n",
       "Unmarshal error: line 3, column 1: address under a merge key (<<) is not read: write it "
       "at the top level"},
      {"<<: {<<: {address: 10.0.0.1}}\n",
       "Unmarshal error: line 1, column 1: address under a merge key (<<) is not read: write it "
       "at the top level"},
      // yaml-cpp takes a quote left open up to the end of the file as text.
      {"address: 'x\n", "Unmarshal error: line 1, column 10: the quoted text is never closed"},
      {"address: \"x\\\"\n\n",
       "Unmarshal error: line 1, column 10: the quoted text is never closed"},
      {"address: 'x''\n", "Unmarshal error: line 1, column 10: the quoted text is never closed"},
      {"address: !!str &a\n  'x\n",
       "Unmarshal error: line 1, column 10: the quoted text is never closed"},
      {"a: 1\n'address: x\n", "Unmarshal error: line 2, column 1: the quoted text is never closed"},
      {"address: 'x", "Unmarshal error: line 1, column 12: illegal EOF in scalar"},
      // What the C library would read as an IPv4 number, or an address that
      // is no unit's, is refused before any request; empty still means
      // discovery.
      {"address: 8080\n", "address \"8080\" is " + kNotAnAddress},
      {"address: 10.1\n", "address \"10.1\" is " + kNotAnAddress},
      {"address: 0x7f.1\n", "address \"0x7f.1\" is " + kNotAnAddress},
      {"address: 1.50\n", "address \"1.50\" is " + kNotAnAddress},
      {"address: '~'\n", "address \"~\" is " + kNotAnAddress},
      {"address: \"unit\\n.lan\"\n", "address \"unit\\n.lan\" is " + kNotAnAddress},
      {"address: 0.0.0.0:80\n",
       "address \"0.0.0.0:80\" is not a unit's address (0.0.0.0/8 is this network)"},
      {"address: 239.255.255.250\n",
       "address \"239.255.255.250\" is not a unit's address (multicast)"},
      {"address: 255.255.255.255\n",
       "address \"255.255.255.255\" is not a unit's address (the broadcast address)"},

      {"other: [\n", "Unmarshal error: line 2, column 1: end of sequence flow not found"},
      {"address: *nowhere\n",
       "Unmarshal error: line 1, column 10: the referenced anchor is not defined"},
      {"a: b: c\n", "Unmarshal error: line 1, column 5: illegal map value"},
      // yaml-cpp's own message names the raw character.
      {std::string("a: \"\\\0\"\n", 8),
       "Unmarshal error: line 1, column 7: unknown escape character: \\x00"},
      {"a: \"\\\x1b\"\n", "Unmarshal error: line 1, column 7: unknown escape character: \\x1b"},
      // Latin-1, a lone continuation byte, an overlong "/", a surrogate.
      {"address: caf\xe9\n", "Unmarshal error: line 1, column 10: the text is not valid UTF-8"},
      {"\"addr\x80"
       "ess\": x\n",
       "Unmarshal error: line 1, column 1: the text is not valid UTF-8"},
      {"other: \xc0\xaf\n", "Unmarshal error: line 1, column 8: the text is not valid UTF-8"},
      {"address: '\xed\xa0\x80'\n",
       "Unmarshal error: line 1, column 10: the text is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto [loaded, err] = Load(c.content);
    EXPECT_TRUE(err);
    EXPECT_EQ(err.Message(), c.error);
    EXPECT_EQ(loaded.config.address, "");
  }
}

// A typo of a key must not pass unnoticed: one line for each top-level key
// that is not read, nested keys aside.
TEST_F(ConfigTest, NamesEachUnknownTopLevelKey) {
  struct Case {
    std::string content;
    std::vector<std::string> warnings;
  };
  const std::string known =
      "; the keys brisko reads: address, key, keys, name, serve, subnets, uuid";
  const Case cases[] = {
      {"address: 10.0.0.1\n", {}},
      {"adress: 10.0.0.1\nx: {a: 1, b: 2}\n",
       {"Ignoring unknown key \"adress\" at line 1, column 1 of ",
        "Ignoring unknown key \"x\" at line 2, column 1 of "}},
      {"Address: x\n~: 1\n[a]: 2\n{b: 1}: 3\n\"\\e\": 4\n'<<': 5\n",
       {"Ignoring unknown key \"Address\" at line 1, column 1 of ",
        "Ignoring unknown key null at line 2, column 1 of ",
        "Ignoring unknown key (a list) at line 3, column 1 of ",
        "Ignoring unknown key (a mapping) at line 4, column 1 of ",
        "Ignoring unknown key \"\\x1b\" at line 5, column 1 of ",
        "Ignoring unknown key \"<<\" at line 6, column 1 of "}},
      {"<<: {other: x}\n", {"Ignoring unknown key \"<<\" at line 1, column 1 of "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    std::string path = File(c.content);
    auto [loaded, err] = LoadConfig(path, ConfigPresence::kOptional);
    EXPECT_FALSE(err) << err.Message();
    std::vector<std::string> want;
    for (const std::string& start : c.warnings) want.push_back(start + "\"" + path + "\"" + known);
    EXPECT_EQ(loaded.warnings, want);
  }
}

// name: as --name: any scalar as written, null for none, nothing else; an
// empty name, and a name, key, keys or uuid brought in by a merge key or an
// alias, would widen the run as a missing address would, and are refused.
TEST_F(ConfigTest, ReadsTheNameOfTheUnitsToWorkOn) {
  struct Case {
    std::string content;
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {"name: Chambre à coucher\n", "Chambre à coucher", ""},
      {"address: 10.0.0.1\nname: 'Bed room'\n", "Bed room", ""},
      {"name: 42\n", "42", ""},
      {"name:\n", "", ""},
      {"name: ~\n", "", ""},
      {"name: [Bedroom]\n", "", "Unmarshal error: line 1, column 7: name is a list, not a scalar"},
      {"name: ''\n", "",
       "Unmarshal error: line 1, column 7: name is empty (leave it out, or null, to take every "
       "unit)"},
      {"name: \"\"\n", "",
       "Unmarshal error: line 1, column 7: name is empty (leave it out, or null, to take every "
       "unit)"},
      {"room: &r Bedroom\nname: *r\n", "",
       "Unmarshal error: line 2, column 7: name is an alias: write the name itself"},
      {"<<: {name: Bedroom}\n", "",
       "Unmarshal error: line 1, column 1: name under a merge key (<<) is not read: write it at "
       "the top level"},
      {"<<: {key: '8203917461530'}\n", "",
       "Unmarshal error: line 1, column 1: key under a merge key (<<) is not read: write it at "
       "the top level"},
      {"<<: {keys: {10.0.0.7: '8203917461530'}}\n", "",
       "Unmarshal error: line 1, column 1: keys under a merge key (<<) is not read: write it at "
       "the top level"},
      {"<<: {uuid: 0123456789abcdef0123456789abcdef}\n", "",
       "Unmarshal error: line 1, column 1: uuid under a merge key (<<) is not read: write it at "
       "the top level"},
      {"k: &k {10.0.0.7: '8203917461530'}\nkeys: *k\n", "",
       "Unmarshal error: line 2, column 7: keys is an alias: write the keys itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto [loaded, err] = LoadConfig(File(c.content), ConfigPresence::kOptional);
    EXPECT_EQ(err.Message(), c.error);
    EXPECT_EQ(loaded.config.name, c.name);
    EXPECT_TRUE(loaded.warnings.empty());
  }
}

// subnets: adds ranges to sweep, as --subnet does: a list of ranges each
// written out, in any YAML form of a list.
TEST_F(ConfigTest, ReadsTheRangesToSweep) {
  struct Case {
    std::string content;
    std::vector<std::string> ranges;
  };
  const Case cases[] = {
      {"name: x\n", {}},
      {"subnets:\n  - 192.168.20.0/24\n  - '10.0.0.0/21'\n", {"192.168.20.0/24", "10.0.0.0/21"}},
      {"subnets: [172.16.5.9/24, 172.16.5.0/25]\n", {"172.16.5.0/24", "172.16.5.0/25"}},
      {"subnets:\n- !!str 10.1.1.1/32\n", {"10.1.1.1/32"}},
      {"subnets: [10.0.0.0/20, 10.0.15.0/24, 10.0.0.0/20]\n",
       {"10.0.0.0/20", "10.0.15.0/24", "10.0.0.0/20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto [loaded, err] = Load(c.content);
    EXPECT_FALSE(err) << err.Message();
    std::vector<std::string> ranges;
    for (const auto& range : loaded.config.subnets) ranges.push_back(range.Text());
    EXPECT_EQ(ranges, c.ranges);
  }
}

TEST_F(ConfigTest, RefusesRangesThatAreNoListOfPrivateNetworks) {
  const std::string kMalformed = "not an IPv4 network written A.B.C.D/N";
  struct Case {
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {"subnets: []\n",
       "Unmarshal error: line 1, column 10: subnets is an empty list: list the ranges to sweep, "
       "or leave it out"},
      {"subnets:\n",
       "Unmarshal error: line 2, column 1: subnets is empty: list the ranges to sweep, or leave "
       "it out"},
      {"subnets: 10.0.0.0/24\n",
       "Unmarshal error: line 1, column 10: subnets is a scalar, not a list of ranges"},
      {"subnets: {a: 10.0.0.0/24}\n",
       "Unmarshal error: line 1, column 10: subnets is a mapping, not a list of ranges"},
      {"l: &l [10.0.0.0/24]\nsubnets: *l\n",
       "Unmarshal error: line 2, column 10: subnets is an alias: write the list itself"},
      {"subnets: [[10.0.0.0/24]]\n",
       "Unmarshal error: line 1, column 11: a range under subnets: is a list, not a scalar"},
      {"r: &r 10.0.0.0/24\nsubnets: [*r]\n",
       "Unmarshal error: line 2, column 11: a range under subnets: is an alias: write it "
       "itself"},
      {"subnets: [!!int 10]\n",
       "Unmarshal error: line 1, column 11: a range under subnets: is tagged !!int, not !!str"},
      {"subnets: [10.0.0.0/24]\nsubnets: [10.0.1.0/24]\n",
       "Unmarshal error: line 2, column 1: duplicate key \"subnets\", first at line 1, column 1"},
      {"subnets:\n  - 10.0.0.0/24\n  - 10.1/16\n",
       "subnets: \"10.1/16\" at line 3, column 5: " + kMalformed},
      {"subnets: [~]\n", "subnets: \"\" at line 1, column 11: " + kMalformed},
      {"subnets: [8.8.8.0/24]\n",
       "subnets: \"8.8.8.0/24\" at line 1, column 11: not a private range: only private ranges "
       "are swept (10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 100.64.0.0/10, 169.254.0.0/16)"},
      {"subnets: [10.0.0.0/19]\n",
       "subnets: \"10.0.0.0/19\" at line 1, column 11: a /19 holds 8192 addresses: a range "
       "holds at most 4096 (a /20)"},
      {"subnets: [10.0.0.0/20, 10.1.0.0/32]\n",
       "subnets: the ranges hold 4097 addresses together: at most 4096 are swept in all"},
      {"address: 10.0.0.7\nsubnets: [10.0.0.0/24]\n",
       "address and subnets: an address names the one unit to work on, and nothing is "
       "discovered"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto [loaded, err] = Load(c.content);
    EXPECT_EQ(err.Message(), c.error);
    EXPECT_TRUE(loaded.config.subnets.empty());
  }
}

// A list longer than any house needs, such as a file of one range a line
// by mistake, is refused at the range past the bound.
TEST_F(ConfigTest, ListsAtMost4096Ranges) {
  std::string list = "subnets:\n";
  for (int i = 0; i < 4096; ++i) list += "- 10.0.0.1/32\n";
  auto [loaded, err] = Load(list);
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(loaded.config.subnets.size(), 4096u);
  auto [longer, refused] = Load(list + "- 10.0.0.1/32\n");
  EXPECT_EQ(refused.Message(),
            "Unmarshal error: line 4098, column 3: subnets lists more than 4096 items");
}

TEST_F(ConfigTest, DeepNestingIsRefusedWhereItGoesTooDeep) {
  std::string block;  // a: / a: / ... each one level further in
  for (size_t level = 0; level < 500; ++level) block += std::string(2 * level, ' ') + "a:\n";
  struct Case {
    std::string name;
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {"63 lists", "a: " + std::string(63, '[') + std::string(63, ']'), ""},
      {"64 lists", "a: " + std::string(64, '[') + std::string(64, ']'),
       "Unmarshal error: line 1, column 67: nesting deeper than 64 levels"},
      {"500 lists", "a: " + std::string(500, '[') + std::string(500, ']'),
       "Unmarshal error: line 1, column 67: nesting deeper than 64 levels"},
      // Unclosed, yaml-cpp takes each "[" to open a one-pair mapping too:
      // two levels a bracket.
      {"100000 lists, never closed", "a: " + std::string(100000, '['),
       "Unmarshal error: line 1, column 36: nesting deeper than 64 levels"},
      {"500 mappings", block,
       "Unmarshal error: line 65, column 129: nesting deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [loaded, err] = Load(c.content);
    EXPECT_EQ(err.Message(), c.error);
    EXPECT_EQ(loaded.config.address, "");
  }
}

// Only the default file may be missing: a path the user named that does not
// exist is an error like any other read failure.
TEST_F(ConfigTest, OnlyAMissingOptionalFileIsSilent) {
  fs::create_symlink(dir_ / "absent", dir_ / "dangling");
  for (std::string missing : {"nothing.yaml", "no/such/dir/config.yaml", "dangling"}) {
    SCOPED_TRACE(missing);
    std::string path = (dir_ / missing).string();
    auto [address, err] = read_yaml_config(path);
    EXPECT_FALSE(err) << err.Message();
    EXPECT_EQ(address, "");
    std::tie(address, err) = read_yaml_config(path, ConfigPresence::kRequired);
    EXPECT_EQ(err.Message(), "Cannot read \"" + path + "\": no such file or directory");
    EXPECT_EQ(address, "");
  }

  std::string file = File("address: 10.0.0.1\n");
  fs::create_symlink(dir_ / "loop-b", dir_ / "loop-a");
  fs::create_symlink(dir_ / "loop-a", dir_ / "loop-b");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case unreadable[] = {
      {dir_.string(), "is a directory"},
      {file + "/inner.yaml", "not a directory"},
      {(dir_ / "loop-a").string(), "too many levels of symbolic links"},
      // Read up to a cap, not until memory runs out.
      {"/dev/zero", "file too large"},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.path);
    auto [address, err] = read_yaml_config(c.path);
    EXPECT_EQ(err.Message(), "Cannot read \"" + c.path + "\": " + c.reason);
    EXPECT_EQ(address, "");
  }
}

TEST_F(ConfigTest, ReadsAtMostOneMebibyte) {
  std::string line = "address: 10.0.0.1\n";
  std::string full = std::string((1 << 20) - line.size() - 1, '#') + "\n" + line;
  auto [address, err] = read_yaml_config(File(full));
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(address, "10.0.0.1");

  std::string path = File(full + " ");
  EXPECT_EQ(read_yaml_config(path).second.Message(),
            "Cannot read \"" + path + "\": file too large");
}

TEST_F(ConfigTest, AnUnreadableFileIsAnError) {
  std::string path = File("address: 10.0.0.1\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Root reads every file: the read runs in a child that gave up root.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    std::string message = read_yaml_config(path).second.Message();
    _exit(write(fds[1], message.data(), message.size()) < 0 ? 3 : 0);
  }
  close(fds[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) message.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(message, "Cannot read \"" + path + "\": permission denied");
}

}  // namespace

namespace {

// serve: its three keys, read as their options read them, each fault named
// with where it stands; a key of another name refuses the file.
TEST_F(ConfigTest, ReadsWhereAndHowOftenToServe) {
  using std::chrono::milliseconds;
  struct Case {
    std::string content;
    ServeGiven given;
    std::string listen;  // as ListenText writes it, or "off"
    milliseconds interval;
    milliseconds rediscover;
    std::string error;
  };
  const milliseconds minute(60000);
  const milliseconds fiveMinutes(300000);
  const Case cases[] = {
      {"serve:\n", {}, ":19930", minute, fiveMinutes, ""},
      {"serve: {listen: \"127.0.0.1:9000\", interval: 30s, rediscover: 1h}\n",
       {.listen = true, .interval = true, .rediscover = true},
       "127.0.0.1:9000",
       milliseconds(30000),
       milliseconds(3600000),
       ""},
      {"serve:\n  listen: \"off\"\n", {.listen = true}, "off", minute, fiveMinutes, ""},
      {"serve:\n  listen: ~\n  interval: 2m\n",
       {.interval = true},
       ":19930",
       milliseconds(120000),
       fiveMinutes,
       ""},
      {"serve:\n  interval: 5s\n",
       {},
       ":19930",
       minute,
       fiveMinutes,
       "Unmarshal error: line 2, column 13: serve: interval \"5s\": at least 10s"},
      {"serve:\n  rediscover: often\n",
       {},
       ":19930",
       minute,
       fiveMinutes,
       "Unmarshal error: line 2, column 15: serve: rediscover \"often\": not a duration such as "
       "30s, 5m or 1h30m"},
      {"serve:\n  listen: 9000\n",
       {},
       ":19930",
       minute,
       fiveMinutes,
       "Unmarshal error: line 2, column 11: serve: listen \"9000\": not HOST:PORT (an IP "
       "address, or none for every interface) or off"},
      {"serve:\n  intervall: 1m\n",
       {},
       ":19930",
       minute,
       fiveMinutes,
       "Unmarshal error: line 2, column 14: serve: no key \"intervall\" (serve: takes listen, "
       "interval, rediscover and mqtt)"},
      // Left empty, a key of another name is refused all the same.
      {"serve:\n  intervall:\n",
       {},
       ":19930",
       minute,
       fiveMinutes,
       "Unmarshal error: line 2, column 3: serve: no key \"intervall\" (serve: takes listen, "
       "interval, rediscover and mqtt)"},
      {"serve: [listen]\n",
       {},
       ":19930",
       minute,
       fiveMinutes,
       "Unmarshal error: line 1, column 8: serve is a list, not a mapping of listen, interval, "
       "rediscover and mqtt"},
      {"serve:\n  interval: !!int 60\n",
       {},
       ":19930",
       minute,
       fiveMinutes,
       "Unmarshal error: line 2, column 13: serve is tagged !!int, not !!str"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto [loaded, err] = Load(c.content);
    EXPECT_EQ(err ? err.Message() : "", c.error);
    if (err) continue;
    const Settings& file = loaded.config;
    EXPECT_EQ(file.serveGiven.listen, c.given.listen);
    EXPECT_EQ(file.serveGiven.interval, c.given.interval);
    EXPECT_EQ(file.serveGiven.rediscover, c.given.rediscover);
    EXPECT_EQ(file.serve.listen ? ListenText(*file.serve.listen) : "off", c.listen);
    EXPECT_EQ(file.serve.interval, c.interval);
    EXPECT_EQ(file.serve.rediscover, c.rediscover);
  }
}

}  // namespace

namespace {

// serve: mqtt:, a mapping one level down: each key read and checked, the
// password never in a message, one of password and password_file.
TEST_F(ConfigTest, ReadsTheBrokerUnderServe) {
  struct Case {
    std::string content;
    std::string want;  // url user password file id base prefix, or the error
  };
  auto shown = [](const MqttSettings& m) {
    return (m.broker ? MqttUrlText(*m.broker) : "-") + " " + m.username + " " + m.password + " " +
           m.passwordFile + " " + m.clientId + " " + m.baseTopic + " " + m.discoveryPrefix;
  };
  const Case cases[] = {
      {"serve:\n  mqtt:\n    url: mqtt://broker.lan\n",
       "mqtt://broker.lan:1883     brisko homeassistant"},
      {"serve:\n  interval: 1m\n  mqtt: {url: \"mqtts://[::1]:8884\", username: u, password: "
       "p, client_id: ac-1, base_topic: home/ac, discovery_prefix: ha}\n",
       "mqtts://[::1]:8884 u p  ac-1 home/ac ha"},
      {"serve:\n  mqtt:\n    url: mqtts://10.0.0.2\n    password_file: secret\n",
       "mqtts://10.0.0.2:8883   secret  brisko homeassistant"},
      {"serve:\n  mqtt:\n", "-     brisko homeassistant"},
      // Null is not given, as for serve:'s own keys; empty text is checked.
      {"serve:\n  mqtt:\n    url: ~\n    client_id:\n    base_topic: null\n",
       "-     brisko homeassistant"},
      {"serve:\n  mqtt:\n    client_id: \"\"\n",
       "Unmarshal error: line 3, column 16: serve: mqtt: client_id \"\": not a client id of 1 to "
       "64 letters, digits, - and _"},
      {"serve:\n  mqtt:\n    url: http://broker\n",
       "Unmarshal error: line 3, column 10: serve: mqtt: url \"http://broker\": not "
       "mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
      {"serve:\n  mqtt:\n    url: mqtt://u:pw@broker\n",
       "Unmarshal error: line 3, column 10: serve: mqtt: url \"mqtt://u:pw@broker\": not a URL "
       "with a user or password in it: give them as username and password (or password_file) "
       "under serve: mqtt: in the configuration file"},
      {"serve:\n  mqtt:\n    url: mqtt://broker:0\n",
       "Unmarshal error: line 3, column 10: serve: mqtt: url \"mqtt://broker:0\": want a port of "
       "1 to 65535 after the host"},
      {"serve:\n  mqtt:\n    password: hunter2\n    password_file: f\n",
       "Unmarshal error: line 4, column 20: serve: mqtt: password and password_file both given: "
       "give one"},
      {"serve:\n  mqtt:\n    base_topic: a/+/b\n",
       "Unmarshal error: line 3, column 17: serve: mqtt: base_topic \"a/+/b\": not a topic: + and "
       "# are wildcards"},
      {"serve:\n  mqtt:\n    client_id: \"no spaces\"\n",
       "Unmarshal error: line 3, column 16: serve: mqtt: client_id \"no spaces\": not a client id "
       "of 1 to 64 letters, digits, - and _"},
      {"serve:\n  mqtt:\n    port: 1883\n",
       "Unmarshal error: line 3, column 11: serve: mqtt: no key \"port\" (serve: mqtt: takes url, "
       "username, password, password_file, client_id, base_topic and discovery_prefix)"},
      // Left empty, a key of another name is refused all the same.
      {"serve:\n  mqtt:\n    port:\n",
       "Unmarshal error: line 3, column 5: serve: mqtt: no key \"port\" (serve: mqtt: takes url, "
       "username, password, password_file, client_id, base_topic and discovery_prefix)"},
      {"serve:\n  mqtt: mqtt://broker\n",
       "Unmarshal error: line 2, column 9: serve: mqtt is text, not a mapping of url, username, "
       "password, password_file, client_id, base_topic and discovery_prefix"},
      {"serve:\n  mqtt:\n    url:\n      deeper: x\n",
       "Unmarshal error: line 4, column 7: serve is a mapping, not a scalar"},
      {"m: &m {url: mqtt://b}\nserve:\n  mqtt: *m\n",
       "Unmarshal error: line 3, column 9: serve is an alias: write the serve itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto [loaded, err] = Load(c.content);
    EXPECT_EQ(err ? err.Message() : shown(loaded.config.serve.mqtt), c.want);
    // The password is in no message.
    EXPECT_EQ(err.Message().find("hunter2"), std::string::npos);
  }
}

}  // namespace
