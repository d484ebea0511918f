#pragma once

// Fixed at build time from the project version.
inline constexpr const char* kVersion = BRISKO_VERSION;
