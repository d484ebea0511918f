#include "cmd/brisko/run/unit_error.hpp"

std::string UnitError(std::string_view address, const brisko::Error& err) {
  if (err.NamesSubject()) return err.Message();
  return UnitError(address, err.Message());
}

std::string UnitError(std::string_view address, std::string_view text) {
  std::string named(address);
  named += ": ";
  named += text;
  return named;
}
