#include "cmd/brisko/text_report.hpp"

#include <fmt/format.h>

#include "cmd/brisko/output.hpp"
#include "pkg/logger/logger.hpp"

namespace {

class TextReport final : public Report {
 public:
  bool Read(const daikin::Daikin& unit) override {
    return output::Emit(unit.Address,
                        fmt::format("Current {}:\n{}\n", unit.Address, unit.String()));
  }

  bool Switched(const daikin::Daikin& unit, bool on) override {
    return output::Emit(unit.Address,
                        fmt::format("Switching {} {}\n", unit.Address, on ? "on" : "off"));
  }

  void Failed(const daikin::Daikin&, std::string_view error) override { logger::Error(error); }

  bool EndRound() override { return true; }
};

}  // namespace

std::unique_ptr<Report> NewTextReport() { return std::make_unique<TextReport>(); }
