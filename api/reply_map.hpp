#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace daikin {

// Key to value text of one unit reply; a later value for a key replaces the
// earlier one. It has no order, and fills must not come to rely on one.
//
// A reply is a few dozen short pairs, made and read once, so the texts lie
// in one buffer, mostly as one copy of the reply itself, with a small
// open-addressing index over them, rather than in an allocated node and two
// strings per pair.
class ReplyMap {
 public:
  using value_type = std::pair<std::string_view, std::string_view>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ReplyMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    struct Arrow {
      value_type pair;
      const value_type* operator->() const { return &pair; }
    };

    const_iterator() = default;
    value_type operator*() const { return map_->pairAt(index_); }
    Arrow operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++index_;
      return was;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    friend class ReplyMap;
    const_iterator(const ReplyMap* map, std::size_t index) : map_(map), index_(index) {}
    const ReplyMap* map_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;

  ReplyMap() = default;
  ReplyMap(std::initializer_list<value_type> pairs);

  // Sets the key's value, replacing any earlier one.
  void insert_or_assign(std::string_view key, std::string_view value);
  // The key's pair, or end().
  const_iterator find(std::string_view key) const;
  // Makes room for this many keys.
  void reserve(std::size_t keys);

  // Where a piece of the map's own text lies.
  struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  // Copies a reply's text into the map once and gives its position, so that
  // its pieces can be set with assignKept instead of copied pair by pair.
  std::size_t keep(std::string_view text);
  // As insert_or_assign, for a key and value that lie in the kept text; a
  // span outside it is ignored.
  void assignKept(Span key, Span value);

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The same pairs, in whatever order.
  friend bool operator==(const ReplyMap& a, const ReplyMap& b);

 private:
  struct Entry {
    Span key;
    Span value;
  };

  value_type pairAt(std::size_t index) const;
  std::string_view keyAt(std::size_t index) const;
  std::string_view textAt(Span span) const;
  // The slot that holds the key, or the free slot where it would go.
  std::size_t slotOf(std::string_view key) const;
  void assign(Span key, Span value);
  void rehash(std::size_t slots);

  std::string text_;
  std::vector<Entry> entries_;
  // Index into entries_ plus one, 0 for a free slot; a power of two in size,
  // at most half full, so that every probe ends.
  std::vector<std::size_t> slots_;
};

}  // namespace daikin
