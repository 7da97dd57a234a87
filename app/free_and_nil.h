#pragma once

namespace app_drawing {

// Clears the reference before the object goes, so nothing reached from the
// destructor can see a half-destroyed object through it.
template <class T>
void FreeAndNil(T*& reference) {
  T* object = reference;
  reference = nullptr;
  delete object;
}

}  // namespace app_drawing
