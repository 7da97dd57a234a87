/*
 * Builds the window class and the atom names from kProgramName; "hoverpulse" gives the class
 * "Hoverpulse".
 */
#include "platform/core/program_name.h"

#include <cctype>

namespace platform {
namespace {

std::string Capitalised(std::string text) {
  if (!text.empty())
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string UpperCase(std::string text) {
  // toupper needs an unsigned char value, hence the inner cast.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const char* ProgramClass() {
  // Static, so the returned pointer stays valid.
  static const std::string program_class = Capitalised(kProgramName);
  return program_class.c_str();
}

std::string ProgramAtomName(std::string_view what) {
  return "_" + UpperCase(kProgramName) + "_" + std::string(what);
}

}  // namespace platform
