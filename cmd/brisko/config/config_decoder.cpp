#include "cmd/brisko/config/config_decoder.hpp"

#include <yaml-cpp/anchor.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "cmd/brisko/config/adapter_key.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/terminal.hpp"
#include "pkg/text/utf8.hpp"
#include "pkg/text/uuid.hpp"

namespace config {
namespace {

constexpr std::string_view kAddress = "address";
constexpr std::string_view kKey = "key";
constexpr std::string_view kKeys = "keys";
constexpr std::string_view kName = "name";
constexpr std::string_view kServe = "serve";
constexpr std::string_view kUuid = "uuid";
// Made of the decoder's own names, so that the warning and the decoder
// cannot disagree.
constexpr std::array<std::string_view, 6> kKnownKeys = {kAddress, kKey,   kKeys,
                                                        kName,    kServe, kUuid};
constexpr std::string_view kListen = "listen";
constexpr std::string_view kInterval = "interval";
constexpr std::string_view kRediscover = "rediscover";
constexpr std::array<std::string_view, 3> kKnownServeKeys = {kInterval, kListen, kRediscover};
constexpr std::string_view kMergeKey = "<<";

// The file needs one level; yaml-cpp's own guard trips near 500 levels with
// "bad file" and no usable position, so the decoder refuses well before.
constexpr size_t kMaxNesting = 64;

// The tags yaml-cpp reports for text: none on a plain scalar ("?"), the
// non-specific one of a quoted scalar ("!"), and !!str written out.
constexpr std::array<std::string_view, 3> kTextTags = {"?", "!", "tag:yaml.org,2002:str"};
constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

enum class NodeKind { Null, Scalar, List, Mapping };

const char* kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Null:
      return "null";
    case NodeKind::Scalar:
      return "a scalar";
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

// yaml-cpp puts the character it stumbled on into its message as it is, a
// NUL or an escape sequence included; the message stays one printable line.
std::string printable(std::string_view message) {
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

// "!!int" for the core schema's tags, as they are written.
std::string shownTag(const std::string& tag) {
  if (tag.starts_with(kCoreTagPrefix)) return "!!" + printable(tag.substr(kCoreTagPrefix.size()));
  return printable(tag);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a scalar whose node starts at `at` opens its quote, past its tag and
// anchor (`!!str &a 'x'`) and a comment after them; npos for a plain or block
// scalar.
size_t openingQuote(std::string_view content, size_t at) {
  while (at < content.size()) {
    char c = content[at];
    if (isBlank(c)) {
      ++at;
    } else if (c == '!' || c == '&') {
      while (at < content.size() && !isBlank(content[at])) ++at;
    } else if (c == '#') {
      at = std::min(content.find('\n', at), content.size());
    } else {
      return c == '\'' || c == '"' ? at : std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// yaml-cpp ends a quoted scalar that is never closed at the end of the file
// when a line feed comes last, and hands over `'x` as "x ". The closing quote
// is what the scanner would have stopped at: the first ' that is not '' in
// single quotes, the first " that no backslash escapes in double quotes.
bool quoteClosed(std::string_view content, size_t open) {
  char quote = content[open];
  for (size_t i = open + 1; i < content.size(); ++i) {
    if (quote == '"' && content[i] == '\\') {
      ++i;
    } else if (content[i] == quote) {
      if (quote == '"' || i + 1 >= content.size() || content[i + 1] != '\'') return true;
      ++i;
    }
  }
  return false;
}

// Decodes the first document from the parser's events rather than from a
// loaded node tree: yaml-cpp keeps every pair of a mapping, duplicates
// included, and walking shared alias targets in a tree can take exponential
// time, whereas the events are linear in the text. Duplicate keys are refused
// in every mapping of the document, not only at the top level.
class ConfigDecoder : public YAML::EventHandler {
 public:
  ConfigDecoder(std::string_view content, Decoded& decoded)
      : content_(content), decoded_(decoded) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Node n{.kind = NodeKind::Null};
    remember(anchor, n);
    node(mark, n);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // yaml-cpp refuses an alias to an unknown anchor before it gets here.
    auto it = anchors_.find(anchor);
    Node n = it != anchors_.end() ? it->second : Node{.kind = NodeKind::Null};
    n.alias = true;
    node(mark, n);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    // yaml-cpp passes the bytes of a file that is not UTF-8 through as they
    // are; such an address would go to the name service as it stands.
    if (!text::IsValidUtf8(value)) refuse(mark, "the text is not valid UTF-8");
    size_t open = openingQuote(content_, static_cast<size_t>(mark.pos));
    if (open != std::string_view::npos && !quoteClosed(content_, open)) {
      refuse(mark, "the quoted text is never closed");
    }
    Node n{.kind = NodeKind::Scalar, .text = value, .tag = tag};
    remember(anchor, n);
    node(mark, n);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, NodeKind::List, anchor);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(mark, NodeKind::Mapping, anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Node {
    NodeKind kind;
    std::string text{};
    std::string tag{};
    bool alias = false;
    // A mapping with an `address` key, or a list or merge that brings one.
    bool carries_address = false;
  };

  struct Collection {
    NodeKind kind = NodeKind::Mapping;
    YAML::anchor_t anchor = YAML::NullAnchor;
    bool top = false;
    bool expect_key = true;
    bool carries_address = false;
    // Keys seen so far (mappings only), with where each first stood; the
    // null key is no text, so "~" and ~ are two keys.
    std::unordered_map<std::string, YAML::Mark> keys;
    std::optional<YAML::Mark> null_key;
    std::optional<std::string> current_key;
    YAML::Mark current_key_mark;
    bool merging = false;  // the current key is the merge key <<
    // The mapping under the top-level keys:, from units to their keys.
    bool unit_keys = false;
    // The mapping under the top-level serve:.
    bool serve_keys = false;
  };

  void remember(YAML::anchor_t anchor, const Node& n) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = n;
  }

  // A scalar, null or alias: one whole node.
  void node(const YAML::Mark& mark, const Node& n) {
    begin(mark, n);
    end(n.carries_address);
  }

  void open(const YAML::Mark& mark, NodeKind kind, YAML::anchor_t anchor) {
    if (stack_.size() == kMaxNesting) {
      refuse(mark, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    remember(anchor, {.kind = kind});
    begin(mark, {.kind = kind});
    Collection c;
    c.kind = kind;
    c.anchor = anchor;
    c.top = stack_.empty();
    c.unit_keys = kind == NodeKind::Mapping && stack_.size() == 1 && !stack_.back().expect_key &&
                  stack_.back().current_key == kKeys;
    c.serve_keys = kind == NodeKind::Mapping && stack_.size() == 1 && !stack_.back().expect_key &&
                   stack_.back().current_key == kServe;
    stack_.push_back(std::move(c));
  }

  void close() {
    Collection done = std::move(stack_.back());
    stack_.pop_back();
    // An alias of this collection carries what it carries.
    if (done.anchor != YAML::NullAnchor) {
      anchors_[done.anchor].carries_address = done.carries_address;
    }
    end(done.carries_address);
  }

  void begin(const YAML::Mark& mark, const Node& n) {
    if (stack_.empty()) return topLevel(mark, n);
    Collection& parent = stack_.back();
    if (parent.kind != NodeKind::Mapping) return;
    if (parent.unit_keys) return unitKey(parent, mark, n);
    if (parent.expect_key) return key(parent, mark, n);
    if (parent.serve_keys) return serveValue(parent, mark, n);
    if (!parent.top || !parent.current_key) return;
    const std::string& topKey = *parent.current_key;
    if (topKey == kAddress) decoded_.address = plainText(mark, n, kAddress);
    if (topKey == kKey) adapterKey(mark, n);
    if (topKey == kUuid) uuid(mark, n);
    if (topKey == kName) name(mark, n);
    if (topKey == kKeys && n.kind != NodeKind::Mapping && n.kind != NodeKind::Null) {
      refuse(mark, "keys is " + std::string(kindName(n.kind)) +
                       ", not a mapping of unit addresses or MACs to keys");
    }
    if (topKey == kServe && n.kind != NodeKind::Mapping && n.kind != NodeKind::Null) {
      refuse(mark, "serve is " + std::string(kindName(n.kind)) +
                       ", not a mapping of listen, interval and rediscover");
    }
  }

  // A node ended: in a mapping, keys and values take turns; what it carries
  // goes up through lists and merge keys.
  void end(bool carries_address) {
    if (stack_.empty()) return;
    Collection& parent = stack_.back();
    if (parent.kind == NodeKind::List) {
      parent.carries_address = parent.carries_address || carries_address;
      return;
    }
    bool was_value = !parent.expect_key;
    parent.expect_key = !parent.expect_key;
    if (!was_value || !carries_address || !parent.merging) return;
    if (parent.top) {
      refuse(parent.current_key_mark,
             "address under a merge key (<<) is not read: write it at the top level");
    }
    parent.carries_address = true;
  }

  void topLevel(const YAML::Mark& mark, const Node& n) {
    if (n.kind == NodeKind::Null || n.kind == NodeKind::Mapping) return;
    refuse(mark, std::string("the document is ") + kindName(n.kind) + ", not a mapping");
  }

  void key(Collection& mapping, const YAML::Mark& mark, const Node& n) {
    mapping.current_key.reset();
    mapping.current_key_mark = mark;
    mapping.merging = false;
    if (n.kind == NodeKind::Null) {
      if (mapping.null_key)
        refuse(mark, "duplicate null key, first at " + position(*mapping.null_key));
      mapping.null_key = mark;
      if (mapping.top) unknownKey("null", mark);
      return;
    }
    // Lists and mappings as keys are never duplicates that matter: they
    // never name a key the tool reads.
    if (n.kind != NodeKind::Scalar) {
      if (mapping.top) unknownKey(std::string("(") + kindName(n.kind) + ")", mark);
      return;
    }
    auto [first, inserted] = mapping.keys.emplace(n.text, mark);
    if (!inserted) {
      refuse(mark,
             "duplicate key " + text::Quote(n.text) + ", first at " + position(first->second));
    }
    if (n.text == kAddress) mapping.carries_address = true;
    mapping.current_key = n.text;
    // Only a plain << merges; a quoted one is an ordinary key.
    mapping.merging = n.text == kMergeKey && n.tag == "?";
    bool known = std::find(kKnownKeys.begin(), kKnownKeys.end(), n.text) != kKnownKeys.end();
    if (mapping.top && !known) unknownKey(text::Quote(n.text), mark);
    bool serveKnown =
        std::find(kKnownServeKeys.begin(), kKnownServeKeys.end(), n.text) != kKnownServeKeys.end();
    if (mapping.serve_keys && !serveKnown) unknownKey(text::Quote(n.text), mark, true);
  }

  // serve: listen, interval, rediscover, each plain text; the caller reads
  // what it says.
  void serveValue(Collection& mapping, const YAML::Mark& mark, const Node& n) {
    if (!mapping.current_key) return;
    const std::string& name = *mapping.current_key;
    Decoded::ServeValue* value = name == kListen       ? &decoded_.listen
                                 : name == kInterval   ? &decoded_.interval
                                 : name == kRediscover ? &decoded_.rediscover
                                                       : nullptr;
    if (value == nullptr) return;
    value->text = plainText(mark, n, "serve: " + name);
    value->where = value->text.empty() ? "" : position(mark);
  }

  // The text of a node the tool reads: written out, plain text, or null
  // (empty).
  static std::string plainText(const YAML::Mark& mark, const Node& n, std::string_view name) {
    if (n.alias)
      refuse(mark, std::string(name) + " is an alias: write the " + std::string(name) + " itself");
    switch (n.kind) {
      case NodeKind::Null:
        return {};
      case NodeKind::Scalar:
        if (std::find(kTextTags.begin(), kTextTags.end(), n.tag) == kTextTags.end()) {
          refuse(mark, std::string(name) + " is tagged " + shownTag(n.tag) + ", not !!str");
        }
        return n.text;
      default:
        refuse(mark, std::string(name) + " is " + kindName(n.kind) + ", not a scalar");
    }
  }

  // A name is only compared with the units' names, never sent anywhere: any
  // scalar is taken as written.
  void name(const YAML::Mark& mark, const Node& n) {
    switch (n.kind) {
      case NodeKind::Null:
        decoded_.name.clear();
        return;
      case NodeKind::Scalar:
        decoded_.name = n.text;
        return;
      default:
        refuse(mark, std::string("name is ") + kindName(n.kind) + ", not a scalar");
    }
  }

  // The key itself is never part of a message.
  static std::string checkedKey(const YAML::Mark& mark, const std::string& key,
                                std::string_view name) {
    if (auto err = CheckAdapterKey(key)) refuse(mark, std::string(name) + ": " + err.Message());
    return key;
  }

  void adapterKey(const YAML::Mark& mark, const Node& n) {
    std::string key = plainText(mark, n, kKey);
    decoded_.key = key.empty() ? key : checkedKey(mark, key, kKey);
  }

  void uuid(const YAML::Mark& mark, const Node& n) {
    std::string text = plainText(mark, n, kUuid);
    if (text.empty()) return decoded_.uuid.clear();
    auto normalized = text::NormalizedUuid(text);
    if (!normalized) refuse(mark, "uuid is not 32 hex digits (a UUID, dashes optional)");
    decoded_.uuid = *normalized;
  }

  // keys: a unit (its address or MAC) to its key, both plain text.
  void unitKey(Collection& mapping, const YAML::Mark& mark, const Node& n) {
    if (mapping.expect_key) {
      key(mapping, mark, n);
      if (!mapping.current_key || mapping.current_key->empty() || n.alias) {
        refuse(mark, "a unit under keys: is named by its address or MAC");
      }
      plainText(mark, n, "a unit under keys:");
      return;
    }
    decoded_.keys.push_back({*mapping.current_key, position(mapping.current_key_mark),
                             checkedKey(mark, plainText(mark, n, kKeys), kKeys)});
  }

  void unknownKey(std::string name, const YAML::Mark& mark, bool underServe = false) {
    decoded_.unknown_keys.push_back({std::move(name), position(mark), underServe});
  }

  std::string_view content_;
  Decoded& decoded_;
  std::vector<Collection> stack_;
  std::map<YAML::anchor_t, Node> anchors_;
};

}  // namespace

std::span<const std::string_view> KnownKeys() { return kKnownKeys; }
std::span<const std::string_view> KnownServeKeys() { return kKnownServeKeys; }

brisko::Error Decode(std::string_view content, Decoded& decoded) {
  try {
    std::istringstream in{std::string(content)};
    YAML::Parser parser(in);
    ConfigDecoder decoder(content, decoded);
    parser.HandleNextDocument(decoder);
    return {};
  } catch (const YAML::Exception& e) {
    if (e.mark.is_null()) return brisko::Error::New(printable(e.msg));
    return brisko::Error::New(position(e.mark) + ": " + printable(e.msg));
  } catch (const std::exception& e) {
    return brisko::Error::New(e.what());
  }
}

}  // namespace config
