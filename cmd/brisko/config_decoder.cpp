#include "cmd/brisko/config_decoder.hpp"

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

#include "pkg/text/quote.hpp"
#include "pkg/text/terminal.hpp"
#include "pkg/text/utf8.hpp"

namespace config {
namespace {

// One list, so that the warning and the decoder cannot disagree.
constexpr std::array<std::string_view, 2> kKnownKeys = {"address", "name"};

constexpr std::string_view kAddress = "address";
constexpr std::string_view kName = "name";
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
    if (parent.expect_key) return key(parent, mark, n);
    if (parent.top && parent.current_key == kAddress) address(mark, n);
    if (parent.top && parent.current_key == kName) name(mark, n);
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
  }

  void address(const YAML::Mark& mark, const Node& n) {
    if (n.alias) refuse(mark, "address is an alias: write the address itself");
    switch (n.kind) {
      case NodeKind::Null:
        decoded_.address.clear();
        return;
      case NodeKind::Scalar:
        if (std::find(kTextTags.begin(), kTextTags.end(), n.tag) == kTextTags.end()) {
          refuse(mark, "address is tagged " + shownTag(n.tag) + ", not !!str");
        }
        decoded_.address = n.text;
        return;
      default:
        refuse(mark, std::string("address is ") + kindName(n.kind) + ", not a scalar");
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

  void unknownKey(std::string name, const YAML::Mark& mark) {
    decoded_.unknown_keys.push_back({std::move(name), position(mark)});
  }

  std::string_view content_;
  Decoded& decoded_;
  std::vector<Collection> stack_;
  std::map<YAML::anchor_t, Node> anchors_;
};

}  // namespace

std::span<const std::string_view> KnownKeys() { return kKnownKeys; }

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
