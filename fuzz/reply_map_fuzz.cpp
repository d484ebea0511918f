// The reply map against std::unordered_map: the input is a program of
// inserts, lookups and kept-text assignments on a few short keys, so that
// keys collide, repeat and make the index grow; after every step the two
// hold the same pairs.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/reply_map.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

class Program {
 public:
  explicit Program(std::string_view input) : input_(input) {}

  bool done() const { return at_ >= input_.size(); }
  unsigned byte() { return done() ? 0 : static_cast<unsigned char>(input_[at_++]); }
  // A text of up to seven bytes from the input; few distinct ones, so that
  // keys meet again.
  std::string_view text() {
    std::size_t size = byte() % 8;
    std::string_view piece = input_.substr(at_, size);
    at_ += piece.size();
    return piece;
  }

 private:
  std::string_view input_;
  std::size_t at_ = 0;
};

void checkSame(const daikin::ReplyMap& map,
               const std::unordered_map<std::string, std::string>& model) {
  FUZZ_CHECK(map.size() == model.size());
  FUZZ_CHECK(map.empty() == model.empty());
  std::size_t walked = 0;
  for (const auto& [key, value] : map) {
    auto it = model.find(std::string(key));
    FUZZ_CHECK(it != model.end() && it->second == value);
    ++walked;
  }
  FUZZ_CHECK(walked == model.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Program program(fuzz::AsText(data, size));
  daikin::ReplyMap map;
  std::unordered_map<std::string, std::string> model;
  // Every text the map has kept, end to end: keep() and insert_or_assign()
  // (key, then value) append to it, and kept spans point into it.
  std::string all;
  std::size_t keptAt = 0;
  while (!program.done()) {
    switch (program.byte() % 5) {
      case 0: {
        std::string_view key = program.text();
        std::string_view value = program.text();
        map.insert_or_assign(key, value);
        model.insert_or_assign(std::string(key), std::string(value));
        all.append(key).append(value);
        break;
      }
      case 1: {
        std::string_view key = program.text();
        auto found = map.find(key);
        auto want = model.find(std::string(key));
        FUZZ_CHECK((found == map.end()) == (want == model.end()));
        if (want != model.end()) FUZZ_CHECK(found->first == key && found->second == want->second);
        break;
      }
      case 2: {
        std::string_view text = program.text();
        keptAt = map.keep(text);
        FUZZ_CHECK(keptAt == all.size());
        all.append(text);
        break;
      }
      case 3: {
        // Spans from the last kept text on, some reaching past all of it.
        std::size_t keyAt = keptAt + program.byte() % 10, keySize = program.byte() % 10;
        std::size_t valueAt = keptAt + program.byte() % 10, valueSize = program.byte() % 10;
        map.assignKept({keyAt, keySize}, {valueAt, valueSize});
        if (keyAt + keySize <= all.size() && valueAt + valueSize <= all.size()) {
          model.insert_or_assign(all.substr(keyAt, keySize), all.substr(valueAt, valueSize));
        }
        break;
      }
      default:
        map.reserve(program.byte());
        break;
    }
    checkSame(map, model);
  }
  daikin::ReplyMap copy = map;
  FUZZ_CHECK(copy == map);
  return 0;
}
