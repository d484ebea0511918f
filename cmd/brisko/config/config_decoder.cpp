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

#include "pkg/text/quote.hpp"
#include "pkg/text/terminal.hpp"
#include "pkg/text/utf8.hpp"

namespace config {
namespace {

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
  ConfigDecoder(std::string_view content, std::span<const FileKey> keys, Decoded& decoded)
      : content_(content), keys_(keys), failedChecks_(keys.size()), decoded_(decoded) {}

  // The first failed check, by the order of the keys.
  brisko::Error failedCheck() const {
    for (const auto& failed : failedChecks_) {
      if (failed) return *failed;
    }
    return {};
  }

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
    // A key refused under a merge key that this node brings: a mapping with
    // such a key, or a list or merge that brings one; empty: none.
    std::string_view carries{};
  };

  struct Collection {
    NodeKind kind = NodeKind::Mapping;
    YAML::anchor_t anchor = YAML::NullAnchor;
    bool top = false;
    bool expect_key = true;
    std::string_view carries{};
    // Keys seen so far (mappings only), with where each first stood; the
    // null key is no text, so "~" and ~ are two keys.
    std::unordered_map<std::string, YAML::Mark> keys;
    std::optional<YAML::Mark> null_key;
    std::optional<std::string> current_key;
    YAML::Mark current_key_mark;
    bool merging = false;  // the current key is the merge key <<
    // The mapping of a top-level key whose value is pairs, or of one of its
    // sections; null for any other.
    const FileKey* pairs = nullptr;
    std::string section{};
    // The list of a top-level key whose value is a list, where it starts,
    // and its items so far; null for any other.
    const FileKey* items = nullptr;
    YAML::Mark start;
    size_t count = 0;
  };

  void remember(YAML::anchor_t anchor, const Node& n) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = n;
  }

  // A scalar, null or alias: one whole node.
  void node(const YAML::Mark& mark, const Node& n) {
    begin(mark, n);
    end(n.carries);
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
    if (stack_.size() == 1 && !stack_.back().expect_key) {
      const FileKey* key = keyOf(stack_.back());
      if (key != nullptr && kind == NodeKind::Mapping && key->shape == FileShape::kTextPairs) {
        c.pairs = key;
      }
      if (key != nullptr && kind == NodeKind::List && key->shape == FileShape::kTextList) {
        c.items = key;
      }
    }
    if (kind == NodeKind::Mapping && !stack_.empty() && opensSection(stack_.back())) {
      c.pairs = stack_.back().pairs;
      c.section = *stack_.back().current_key;
    }
    c.start = mark;
    stack_.push_back(std::move(c));
  }

  void close() {
    Collection done = std::move(stack_.back());
    stack_.pop_back();
    if (done.items != nullptr && done.count == 0) {
      refuse(done.start, std::string(done.items->name) +
                             " is an empty list: " + std::string(done.items->whenEmpty));
    }
    // An alias of this collection carries what it carries.
    if (done.anchor != YAML::NullAnchor) anchors_[done.anchor].carries = done.carries;
    end(done.carries);
  }

  void begin(const YAML::Mark& mark, const Node& n) {
    if (stack_.empty()) return topLevel(mark, n);
    Collection& parent = stack_.back();
    if (parent.items != nullptr) return item(parent, mark, n);
    if (parent.kind != NodeKind::Mapping) return;
    if (parent.pairs != nullptr) return pair(parent, mark, n);
    if (parent.expect_key) return key(parent, mark, n);
    if (!parent.top) return;
    if (const FileKey* key = keyOf(parent)) value(*key, mark, n);
  }

  // A node ended: in a mapping, keys and values take turns; what it carries
  // goes up through lists and merge keys.
  void end(std::string_view carries) {
    if (stack_.empty()) return;
    Collection& parent = stack_.back();
    if (parent.kind == NodeKind::List) {
      if (parent.carries.empty()) parent.carries = carries;
      return;
    }
    bool was_value = !parent.expect_key;
    parent.expect_key = !parent.expect_key;
    if (!was_value || carries.empty() || !parent.merging) return;
    if (parent.top) {
      refuse(parent.current_key_mark, std::string(carries) +
                                          " under a merge key (<<) is not read: write it at the "
                                          "top level");
    }
    if (parent.carries.empty()) parent.carries = carries;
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
    const FileKey* named = keyNamed(n.text);
    if (named != nullptr && named->refusedUnderMerge && mapping.carries.empty()) {
      mapping.carries = named->name;
    }
    mapping.current_key = n.text;
    // Only a plain << merges; a quoted one is an ordinary key.
    mapping.merging = n.text == kMergeKey && n.tag == "?";
    if (mapping.top && named == nullptr) unknownKey(text::Quote(n.text), mark);
  }

  const FileKey* keyNamed(std::string_view name) const {
    for (const FileKey& key : keys_) {
      if (key.name == name) return &key;
    }
    return nullptr;
  }

  // The key of the table whose value a top-level mapping is at.
  const FileKey* keyOf(const Collection& top) const {
    return top.current_key ? keyNamed(*top.current_key) : nullptr;
  }

  // A top-level key's value, in the shape its key asks for.
  void value(const FileKey& key, const YAML::Mark& mark, const Node& n) {
    // A list says so itself.
    if (n.alias && key.shape != FileShape::kTextList) refuseAlias(mark, key.name);
    const bool null = n.kind == NodeKind::Null;
    switch (key.shape) {
      case FileShape::kText:
        return take(key, mark, plainText(mark, n, key.name), {}, {}, {}, null);
      case FileShape::kScalar:
        // Any scalar is taken as written.
        if (null) return take(key, mark, "", {}, {}, {}, true);
        if (n.kind == NodeKind::Scalar) return take(key, mark, n.text);
        refuse(mark, std::string(key.name) + " is " + kindName(n.kind) + ", not a scalar");
      case FileShape::kTextPairs:
        if (n.kind != NodeKind::Mapping && n.kind != NodeKind::Null) {
          refuse(mark, std::string(key.name) + " is " + kindName(n.kind) + ", not " +
                           std::string(key.pairs));
        }
        return;
      case FileShape::kTextList:
        if (n.alias) {
          refuse(mark, std::string(key.name) + " is an alias: write the list itself");
        }
        if (n.kind == NodeKind::Null) {
          refuse(mark, std::string(key.name) + " is empty: " + std::string(key.whenEmpty));
        }
        if (n.kind != NodeKind::List) {
          refuse(mark, std::string(key.name) + " is " + kindName(n.kind) + ", not " +
                           std::string(key.list));
        }
        return;
    }
  }

  // Whether the value that comes next in a mapping of pairs is a section's
  // mapping: only in the key's own mapping, not a section's.
  bool opensSection(const Collection& mapping) const {
    if (mapping.pairs == nullptr || mapping.expect_key || !mapping.section.empty() ||
        !mapping.current_key) {
      return false;
    }
    const auto& sections = mapping.pairs->sections;
    return std::find(sections.begin(), sections.end(), *mapping.current_key) != sections.end();
  }

  // One item of a key whose value is a list, plain text.
  void item(Collection& list, const YAML::Mark& mark, const Node& n) {
    const FileKey& key = *list.items;
    if (++list.count > key.maxItems) {
      refuse(mark,
             std::string(key.name) + " lists more than " + std::to_string(key.maxItems) + " items");
    }
    std::string name(key.itemName);
    if (n.alias) refuse(mark, name + " is an alias: write it itself");
    take(key, mark, plainText(mark, n, name));
  }

  // One pair of a key whose value is pairs: its name, then its value, both
  // plain text, or a section's mapping of pairs.
  void pair(Collection& mapping, const YAML::Mark& mark, const Node& n) {
    const FileKey& pairs = *mapping.pairs;
    if (mapping.expect_key) {
      key(mapping, mark, n);
      if (!mapping.current_key || mapping.current_key->empty() || n.alias) {
        refuse(mark, std::string(pairs.pairName) + " " + std::string(pairs.unnamed));
      }
      plainText(mark, n, pairs.pairName);
      return;
    }
    if (n.kind == NodeKind::Mapping && !n.alias && opensSection(mapping)) return;
    std::string where = position(mapping.current_key_mark);
    // A null value has no text to point at: its refusal points at its name.
    const bool null = n.kind == NodeKind::Null;
    take(pairs, null ? mapping.current_key_mark : mark, plainText(mark, n, pairs.name),
         *mapping.current_key, where, mapping.section, null);
  }

  // Hands a value to its key: a refusal at the value, or a failed check
  // kept for when the document is read whole.
  void take(const FileKey& key, const YAML::Mark& mark, const std::string& text,
            std::string_view name = {}, std::string_view nameWhere = {},
            std::string_view section = {}, bool null = false) {
    std::string where = position(mark);
    FileValue value{.text = text,
                    .where = where,
                    .name = name,
                    .nameWhere = nameWhere,
                    .section = section,
                    .null = null};
    if (auto err = key.take(value)) refuse(mark, err.Message());
    std::optional<brisko::Error>& failed = failedChecks_[static_cast<size_t>(&key - keys_.data())];
    if (!key.check || failed) return;
    if (auto err = key.check(value)) failed = std::move(err);
  }

  // The text of a node the tool reads: written out, plain text, or null
  // (empty).
  static std::string plainText(const YAML::Mark& mark, const Node& n, std::string_view name) {
    if (n.alias) refuseAlias(mark, name);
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

  [[noreturn]] static void refuseAlias(const YAML::Mark& mark, std::string_view name) {
    refuse(mark, std::string(name) + " is an alias: write the " + std::string(name) + " itself");
  }

  void unknownKey(std::string name, const YAML::Mark& mark) {
    decoded_.unknown_keys.push_back({std::move(name), position(mark)});
  }

  std::string_view content_;
  std::span<const FileKey> keys_;
  std::vector<std::optional<brisko::Error>> failedChecks_;
  Decoded& decoded_;
  std::vector<Collection> stack_;
  std::map<YAML::anchor_t, Node> anchors_;
};

}  // namespace

brisko::Error Decode(std::string_view content, std::span<const FileKey> keys, Decoded& decoded) {
  try {
    std::istringstream in{std::string(content)};
    YAML::Parser parser(in);
    ConfigDecoder decoder(content, keys, decoded);
    parser.HandleNextDocument(decoder);
    decoded.failedCheck = decoder.failedCheck();
    return {};
  } catch (const YAML::Exception& e) {
    if (e.mark.is_null()) return brisko::Error::New(printable(e.msg));
    return brisko::Error::New(position(e.mark) + ": " + printable(e.msg));
  } catch (const std::exception& e) {
    return brisko::Error::New(e.what());
  }
}

}  // namespace config
