#pragma once

namespace io {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file, socket or event descriptor opened later takes its number and gets
// the program's input, output or error lines. Call it first in main. Gives
// false when one of them could not be opened (then the program should end).
bool OpenMissingStandardDescriptors();

}  // namespace io
