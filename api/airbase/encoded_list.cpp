#include "api/airbase/encoded_list.hpp"

#include <fmt/format.h>

#include <utility>

#include "pkg/text/hex.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::airbase {
namespace {

// Whether a byte may stand as it is in an item that goes back to the unit.
bool isPlain(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  switch (c) {
    case '%':
    case ',':
    case '&':
    case '=':
    case '+':
    case '#':
      return false;
    default:
      return true;
  }
}

void appendEncoded(std::string& out, unsigned char c) {
  out += '%';
  text::AppendHex(out, c);
}

// Whether every byte of the item was sent percent-encoded.
bool allEncoded(std::string_view sent, std::size_t decodedSize) {
  return !sent.empty() && sent.size() == 3 * decodedSize;
}

}  // namespace

Error EncodedList::Parse(std::string_view text, EncodedList& out) {
  EncodedList list;
  Item item;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t width = 1;
    char byte = text[i];
    if (byte == '%') {
      int high = i + 1 < text.size() ? text::HexDigit(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? text::HexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        return Error::New("invalid URL escape " + text::Quote(text.substr(i, 3)));
      }
      byte = static_cast<char>(high * 16 + low);
      width = 3;
    }
    std::string_view bytes = text.substr(i, width);
    i += width;
    if (byte != ';') {
      item.sent += bytes;
      item.decoded += byte;
      continue;
    }
    if (list.items_.size() + 1 == kMaxZones) {
      return Error::New(fmt::format("more than {} zones in a list", kMaxZones));
    }
    list.items_.push_back(std::move(item));
    list.separators_.emplace_back(bytes);
    item = {};
  }
  list.items_.push_back(std::move(item));
  out = std::move(list);
  return {};
}

void EncodedList::set(std::size_t i, std::string_view decoded) {
  Item& item = items_[i];
  if (item.decoded == decoded) return;
  const bool encodeAll = allEncoded(item.sent, item.decoded.size());
  std::string sent;
  for (char c : decoded) {
    auto byte = static_cast<unsigned char>(c);
    if (encodeAll || !isPlain(byte)) {
      appendEncoded(sent, byte);
    } else {
      sent += c;
    }
  }
  item.sent = std::move(sent);
  item.decoded = std::string(decoded);
}

std::string EncodedList::Text() const {
  std::string text;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) text += separators_[i - 1];
    text += items_[i].sent;
  }
  return text;
}

}  // namespace daikin::airbase
