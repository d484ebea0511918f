#include "cmd/brisko/config/settings.hpp"

Settings& settings() {
  static Settings instance;
  return instance;
}
