#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "app/graphics_library.h"
#include "app/unit1.h"
#include "platform/application.h"
#include "platform/core/program_name.h"
#include "platform/window_system_setup.h"

namespace {

// A standard descriptor left closed would go to the next file opened, the X
// connection among them, and whatever is written to it would corrupt that.
void HoldStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0)
      return;
  }
}

int RunForms() {
  try {
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    platform::Application->Run();
  } catch (const std::exception& error) {
    // Only a form that cannot be built or shown gets here; errors inside
    // event handlers are the application's to show.
    std::fprintf(stderr, "%s: %s\n", platform::kProgramName, error.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main() {
  HoldStandardDescriptors();
  // A write to a closed pipe or a lost X socket then fails with EPIPE, to be
  // reported, rather than ending the program silently.
  std::signal(SIGPIPE, SIG_IGN);
  app_drawing::StartGraphics();
  const int status = RunForms();
  // The forms hold drawing objects, which must go while the library runs.
  platform::Application->DestroyForms();
  app_drawing::StopGraphics();
  platform::CloseWindowSystem();
  return status;
}
