#include "cmd/brisko/run/verbose_unit.hpp"

#include "cmd/brisko/run/unit_error.hpp"
#include "pkg/logger/logger.hpp"

void TellRetriesAndRegistration(daikin::Daikin& unit) {
  unit.Access.onRegistered = [address = unit.Address] {
    logger::Debugf("{}: registered with the key of its adapter", address);
  };
  unit.Retries.onRetry = [address = unit.Address](const daikin::Error& failure,
                                                  std::chrono::milliseconds pause) {
    logger::Debugf("{}; trying again in {} ms", UnitError(address, failure.Message()),
                   pause.count());
  };
}
