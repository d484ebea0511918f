#include "cmd/brisko/config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <yaml-cpp/anchor.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cmd/brisko/adapter_key.hpp"
#include "cmd/brisko/terminal_uuid.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/terminal.hpp"
#include "pkg/text/utf8.hpp"

namespace {

// A configuration file names one unit; a path such as /dev/zero or a log file
// given by mistake must not take all memory.
constexpr size_t kMaxConfigBytes = 1 << 20;

// The file needs one level; yaml-cpp's own guard trips near 500 levels with
// "bad file" and no usable position, so the decoder refuses well before.
constexpr size_t kMaxNesting = 64;

// The whole file, or the errno of the failed step; ENOENT means there is none,
// EFBIG that it is larger than kMaxConfigBytes.
struct FileContent {
  std::string data;
  int error = 0;
};

FileContent readWholeFile(const std::string& path) {
  FileContent result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  char buf[4096];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;  // EISDIR for a directory
      break;
    }
    if (n == 0) break;
    result.data.append(buf, static_cast<size_t>(n));
    if (result.data.size() > kMaxConfigBytes) {
      result.error = EFBIG;
      break;
    }
  }
  ::close(fd);
  return result;
}

enum class NodeKind { Null, Scalar, Alias, List, Mapping };

const char* kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Null:
      return "null";
    case NodeKind::Scalar:
      return "a scalar";
    case NodeKind::Alias:
      return "an alias";
    case NodeKind::List:
      return "a list";
    case NodeKind::Mapping:
      return "a mapping";
  }
  return "a node";
}

std::string position(const YAML::Mark& mark) {
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

[[noreturn]] void refuse(const YAML::Mark& mark, const std::string& message) {
  throw YAML::ParserException(mark, message);
}

// Decodes the first document from the parser's events rather than from a
// loaded node tree: yaml-cpp keeps every pair of a mapping, duplicates
// included, and walking shared alias targets in a tree can take exponential
// time, whereas the events are linear in the text. Duplicate keys are refused
// in every mapping of the document, not only at the top level.
class ConfigDecoder : public YAML::EventHandler {
 public:
  explicit ConfigDecoder(ConfigType& config) : config_(config) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    remember(anchor, {NodeKind::Null, {}});
    node(mark, {NodeKind::Null, {}});
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // yaml-cpp refuses an alias to an unknown anchor before it gets here.
    auto it = anchors_.find(anchor);
    node(mark, it != anchors_.end() ? it->second : Node{NodeKind::Alias, {}});
  }

  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                const std::string& value) override {
    // yaml-cpp passes the bytes of a file that is not UTF-8 through as they
    // are; such an address would go to the name service as it stands.
    if (!text::IsValidUtf8(value)) refuse(mark, "the text is not valid UTF-8");
    remember(anchor, {NodeKind::Scalar, value});
    node(mark, {NodeKind::Scalar, value});
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    remember(anchor, {NodeKind::List, {}});
    open(mark, NodeKind::List);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    remember(anchor, {NodeKind::Mapping, {}});
    open(mark, NodeKind::Mapping);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Node {
    NodeKind kind;
    std::string text;
  };

  struct Collection {
    NodeKind kind = NodeKind::Mapping;
    bool top = false;
    bool expect_key = true;
    // The mapping under the top-level keys:, from units to their keys.
    bool unit_keys = false;
    // Keys seen so far (mappings only), with where each first stood; the
    // null key is no text, so "~" and ~ are two keys.
    std::unordered_map<std::string, YAML::Mark> keys;
    std::optional<YAML::Mark> null_key;
    std::optional<std::string> current_key;
  };

  void remember(YAML::anchor_t anchor, Node node) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = std::move(node);
  }

  // A scalar, null or alias: one whole node.
  void node(const YAML::Mark& mark, const Node& n) {
    begin(mark, n);
    end();
  }

  void open(const YAML::Mark& mark, NodeKind kind) {
    if (stack_.size() == kMaxNesting) {
      refuse(mark, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    begin(mark, {kind, {}});
    Collection c;
    c.kind = kind;
    c.top = stack_.empty();
    c.unit_keys = kind == NodeKind::Mapping && stack_.size() == 1 && stack_.back().top &&
                  !stack_.back().expect_key && stack_.back().current_key == "keys";
    stack_.push_back(std::move(c));
  }

  void close() {
    stack_.pop_back();
    end();
  }

  void begin(const YAML::Mark& mark, const Node& n) {
    if (stack_.empty()) return topLevel(mark, n);
    Collection& parent = stack_.back();
    if (parent.kind != NodeKind::Mapping) return;
    if (parent.unit_keys) return unitKey(parent, mark, n);
    if (parent.expect_key) return key(parent, mark, n);
    if (!parent.top || !parent.current_key) return;
    const std::string& name = *parent.current_key;
    if (name == "address") address(mark, n);
    if (name == "key") adapterKey(mark, n);
    if (name == "uuid") uuid(mark, n);
    if (name == "keys" && n.kind != NodeKind::Mapping && n.kind != NodeKind::Null) {
      refuse(mark, "keys is " + std::string(kindName(n.kind)) +
                       ", not a mapping of unit addresses or MACs to keys");
    }
  }

  // A node ended: in a mapping, keys and values take turns.
  void end() {
    if (stack_.empty()) return;
    Collection& parent = stack_.back();
    if (parent.kind == NodeKind::Mapping) parent.expect_key = !parent.expect_key;
  }

  void topLevel(const YAML::Mark& mark, const Node& n) {
    if (n.kind == NodeKind::Null || n.kind == NodeKind::Mapping) return;
    refuse(mark, std::string("the document is ") + kindName(n.kind) + ", not a mapping");
  }

  void key(Collection& mapping, const YAML::Mark& mark, const Node& n) {
    mapping.current_key.reset();
    // Lists and mappings as keys are left unchecked: they never name `address`.
    if (n.kind == NodeKind::Null) {
      if (mapping.null_key)
        refuse(mark, "duplicate null key, first at " + position(*mapping.null_key));
      mapping.null_key = mark;
      return;
    }
    if (n.kind != NodeKind::Scalar) return;
    auto [first, inserted] = mapping.keys.emplace(n.text, mark);
    if (!inserted) {
      refuse(mark,
             "duplicate key " + text::Quote(n.text) + ", first at " + position(first->second));
    }
    mapping.current_key = n.text;
  }

  void address(const YAML::Mark& mark, const Node& n) {
    switch (n.kind) {
      case NodeKind::Null:
        config_.Address.clear();
        return;
      case NodeKind::Scalar:
        config_.Address = n.text;
        return;  // as written: 8080, true
      default:
        refuse(mark, std::string("address is ") + kindName(n.kind) + ", not a scalar");
    }
  }

  // A scalar value, or refused; null is empty.
  static std::string scalarOf(const YAML::Mark& mark, const Node& n, std::string_view name) {
    if (n.kind == NodeKind::Null) return {};
    if (n.kind != NodeKind::Scalar) {
      refuse(mark, std::string(name) + " is " + kindName(n.kind) + ", not a scalar");
    }
    return n.text;
  }

  // The key itself is never part of a message.
  static std::string checkedKey(const YAML::Mark& mark, const std::string& key,
                                std::string_view name) {
    if (auto err = CheckAdapterKey(key)) refuse(mark, std::string(name) + ": " + err.Message());
    return key;
  }

  void adapterKey(const YAML::Mark& mark, const Node& n) {
    std::string key = scalarOf(mark, n, "key");
    config_.Key = key.empty() ? key : checkedKey(mark, key, "key");
  }

  void uuid(const YAML::Mark& mark, const Node& n) {
    std::string text = scalarOf(mark, n, "uuid");
    if (text.empty()) return config_.Uuid.clear();
    auto normalized = NormalizedUuid(text);
    if (!normalized) refuse(mark, "uuid is not 32 hex digits (a UUID, dashes optional)");
    config_.Uuid = *normalized;
  }

  // keys: a unit (its address or MAC) to its key, both plain text.
  void unitKey(Collection& mapping, const YAML::Mark& mark, const Node& n) {
    if (mapping.expect_key) {
      key(mapping, mark, n);
      if (!mapping.current_key || mapping.current_key->empty()) {
        refuse(mark, "a unit under keys: is named by its address or MAC");
      }
      return;
    }
    config_.Keys.emplace_back(*mapping.current_key,
                              checkedKey(mark, scalarOf(mark, n, "keys"), "keys"));
  }

  ConfigType& config_;
  std::vector<Collection> stack_;
  std::map<YAML::anchor_t, Node> anchors_;
};

// yaml-cpp puts the character it stumbled on into its message as it is, a
// NUL or an escape sequence included; the message stays one printable line.
std::string printable(std::string message) {
  std::string out;
  for (char c : text::EscapeForTerminal(message)) {
    if (c == '\n') {
      out += "\\x0a";
    } else {
      out += c;
    }
  }
  return out;
}

// Decodes the content into config; yaml-cpp's exceptions end here.
brisko::Error decodeConfig(const std::string& content, ConfigType& config) {
  try {
    std::istringstream in(content);
    YAML::Parser parser(in);
    ConfigDecoder decoder(config);
    parser.HandleNextDocument(decoder);
    return {};
  } catch (const YAML::Exception& e) {
    if (e.mark.is_null()) return brisko::Error::New(printable(e.msg));
    return brisko::Error::New(position(e.mark) + ": " + printable(e.msg));
  } catch (const std::exception& e) {
    return brisko::Error::New(e.what());
  }
}

}  // namespace

std::pair<ConfigType, brisko::Error> ReadConfig(const std::string& path) {
  FileContent file = readWholeFile(path);
  if (file.error == ENOENT) return {};
  if (file.error != 0) {
    return {
        {},
        brisko::Error::New("Cannot read " + text::Quote(path) + ": " + std::strerror(file.error))};
  }
  ConfigType config;
  if (auto err = decodeConfig(file.data, config)) {
    return {{}, brisko::Error::New("Unmarshal error: " + err.Message())};
  }
  return {config, {}};
}

std::pair<std::string, brisko::Error> read_yaml_config(const std::string& path) {
  auto [config, err] = ReadConfig(path);
  return {config.Address, err};
}
