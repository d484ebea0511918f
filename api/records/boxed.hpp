#pragma once

// A record that is absent until read, and takes its room only once read.

#include <memory>
#include <optional>
#include <utility>

namespace daikin {

// As std::optional<Record>, with the record apart, made when it is put in
// place. A unit's handle holds one of each of its records: while the
// first requests of every unit of a run are under way at once, all of them
// are still unread, and some a unit never reads (a classic unit's zones,
// the history that a status leaves out).
template <class Record>
class Boxed {
 public:
  Boxed() = default;
  Boxed(std::nullopt_t) {}
  Boxed(const Record& record) : record_(std::make_unique<Record>(record)) {}
  Boxed(Record&& record) : record_(std::make_unique<Record>(std::move(record))) {}
  Boxed(std::optional<Record>&& record) {
    if (record) record_ = std::make_unique<Record>(std::move(*record));
  }
  Boxed(const Boxed& other) : record_(other ? std::make_unique<Record>(*other) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) record_ = other ? std::make_unique<Record>(*other) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  template <class... Args>
  Record& emplace(Args&&... args) {
    record_ = std::make_unique<Record>(std::forward<Args>(args)...);
    return *record_;
  }
  void reset() { record_.reset(); }

  bool has_value() const { return record_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  Record* operator->() { return record_.get(); }
  const Record* operator->() const { return record_.get(); }
  Record& operator*() { return *record_; }
  const Record& operator*() const { return *record_; }

 private:
  std::unique_ptr<Record> record_;
};

}  // namespace daikin
