#pragma once

#include <string>
#include <string_view>

namespace cli::detail {

enum class Shell { kBash, kZsh, kFish, kPowerShell };

// The script that makes the shell complete program's words by asking
// `program request ...` (see complete.hpp).
std::string CompletionScript(Shell shell, std::string_view program, std::string_view request);

}  // namespace cli::detail
