#pragma once

#include <string>
#include <string_view>

namespace platform {

// The program's name: it signs the program's messages ("hoverpulse: ...")
// and names its windows and the properties it puts on them.
inline constexpr char kProgramName[] = "hoverpulse";

// The class window managers and docks group the program's windows by (the
// desktop file's StartupWMClass): the name, capitalised.
const char* ProgramClass();

// An atom of the program's own: "_HOVERPULSE_" followed by `what`.
std::string ProgramAtomName(std::string_view what);

}  // namespace platform
