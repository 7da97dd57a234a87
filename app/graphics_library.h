#pragma once

namespace app_drawing {

// Starts the drawing library for the run; call before any drawing object is
// made. Whether it started is not checked: the drawing objects simply cannot
// be made without it.
void StartGraphics();

// Stops it again, once every drawing object is gone.
void StopGraphics();

}  // namespace app_drawing
