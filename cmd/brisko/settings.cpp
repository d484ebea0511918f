#include "cmd/brisko/settings.hpp"

Settings& settings() {
  static Settings instance;
  return instance;
}
