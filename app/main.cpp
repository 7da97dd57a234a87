#include <cstdio>
#include <exception>

#include "app/graphics_library.h"
#include "app/unit1.h"
#include "platform/application.h"

int main() {
  overlay::StartGraphics();
  int status = 0;
  try {
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    platform::Application->Run();
  } catch (const std::exception& error) {
    // Only a form that cannot be built at all gets here; errors inside event
    // handlers are the application's to show.
    std::fprintf(stderr, "hoverpulse: %s\n", error.what());
    status = 1;
  }
  overlay::StopGraphics();
  return status;
}
