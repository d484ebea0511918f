#pragma once

// Home Assistant's MQTT discovery for one unit, per entity (which Home
// Assistant since 2021 and openHAB take): a climate entity, a sensor for
// each reading the unit gives beside it, a switch for the streamer and for
// each zone; each with the device block and both availability topics.

#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "api/features.hpp"
#include "cmd/brisko/serve/mqtt/topics.hpp"

namespace serve::mqtt {

// One entity's retained config.
struct EntityConfig {
  std::string topic;
  std::string payload;
};

// What the configs are made of: the unit's id, its last read and what it
// can set besides its control settings.
struct DiscoveredUnit {
  std::string id;
  const daikin::Daikin& last;
  daikin::Features features;
};

// The unit's entities now; an entity whose reading the unit gives none of
// (inside humidity, energy, compressor, power) is left out.
std::vector<EntityConfig> DiscoveryConfigs(const DiscoveredUnit& unit, const Topics& topics);

}  // namespace serve::mqtt
