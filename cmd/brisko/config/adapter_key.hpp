#pragma once

// The key on the sticker of an adapter that needs HTTPS.

#include <string>
#include <string_view>

#include "pkg/error/error.hpp"

// Fails unless text is 13 decimal digits, with the reason "a key is the 13
// digits on the adapter's sticker".
brisko::Error CheckAdapterKey(std::string_view text);

// The text as an error may show it: the first two characters, then one "*"
// for each further byte, so that a key with a typo is not shown whole.
std::string MaskedKey(std::string_view text);

// The text with every run of 13 or more digits masked as MaskedKey masks a
// key, wherever it stands: a key written where a unit's address or a key's
// name belongs is still a key.
std::string MaskedKeys(std::string_view text);
