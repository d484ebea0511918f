#include "cmd/brisko/run/verbose_unit.hpp"

#include "cmd/brisko/run/unit_error.hpp"
#include "pkg/logger/logger.hpp"

void TellRetries(daikin::Daikin& unit) {
  unit.Retries.onRetry = [address = unit.Address](const daikin::Error& failure,
                                                  std::chrono::milliseconds pause) {
    logger::Debugf("{}; trying again in {} ms", UnitError(address, failure), pause.count());
  };
}
