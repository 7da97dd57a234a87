#pragma once

// The font the form was designed with, Tahoma, brought in for this program
// alone where the system lacks it but has Debian's Tahoma-metric fonts in a
// folder fontconfig does not search by default.

namespace platform {

// Adds that folder as an application font folder, once per process, when
// fontconfig has no Tahoma and the folder exists. Runs before the first font
// is opened; afterwards fontconfig serves its usual substitute if there is
// still no Tahoma.
void MakeDesignedFontAvailable();

// Whether fontconfig's current configuration holds a font of `family` itself
// (not a substitute for it).
bool FontFamilyInstalled(const char* family);

}  // namespace platform
