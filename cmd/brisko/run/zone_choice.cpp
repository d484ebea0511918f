#include "cmd/brisko/run/zone_choice.hpp"

#include <utility>

#include "pkg/text/quote.hpp"

ZoneChoice::ZoneChoice(std::vector<std::string> names)
    : names_(std::move(names)), found_(names_.size(), false) {}

void ZoneChoice::Tally(const std::vector<bool>& named) {
  for (std::size_t i = 0; i < named.size() && i < found_.size(); ++i) {
    if (named[i]) found_[i] = true;
  }
}

std::vector<std::string> ZoneChoice::NoneHad() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!found_[i]) names.push_back(names_[i]);
  }
  return names;
}

std::string ZoneChoice::Quoted() const {
  std::string text;
  for (const std::string& name : names_) {
    if (!text.empty()) text += " or ";
    text += text::Quote(name);
  }
  return text;
}
