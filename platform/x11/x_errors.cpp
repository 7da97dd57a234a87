/*
 * Sorts X protocol errors between traps, silence and stderr, and ends the process when the
 * connection is lost. Live traps form a list from g_innermost_trap outwards, and HandleXError
 * gives an error to the first one that covers its display and serial. Errors arrive some time
 * after their requests, so a trap syncs with the server before it answers or leaves the list.
 */
#include "platform/x11/x_errors.h"
#include "platform/core/program_name.h"

#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>

namespace platform {
namespace {

XErrorTrap* g_innermost_trap = nullptr;
std::uint64_t g_error_count = 0;

bool IsRaceWithDestruction(const XErrorEvent& error) {
  if (error.error_code == BadWindow || error.error_code == BadDrawable)
    return true;
  // BadMatch from other requests is still reported.
  return error.error_code == BadMatch && error.request_code == X_SetInputFocus;
}

bool FirstOfItsKind(const XErrorEvent& error) {
  static std::set<std::tuple<int, int, int>> reported;
  return reported.emplace(error.error_code, error.request_code, error.minor_code).second;
}

void Report(Display* display, const XErrorEvent& error) {
  char description[160] = "";
  XGetErrorText(display, error.error_code, description, sizeof description);
  char number[16];
  std::snprintf(number, sizeof number, "%d", error.request_code);
  char request[160] = "";
  // The number is also the fallback text, so a request the database does not list prints as its
  // number.
  XGetErrorDatabaseText(display, "XRequest", number, number, request, sizeof request);
  std::fprintf(stderr, "%s: X error %s, request %s (%d.%d), resource 0x%lx\n", kProgramName,
               description, request, error.request_code, error.minor_code, error.resourceid);
}

int HandleIOError(Display*) {
  static const char kMessage[] = ": lost the connection to the X server\n";
  // Nothing more may go through Xlib now, so no exit handlers either, and
  // nothing but write() to say so.
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kProgramName, sizeof kProgramName - 1);
  written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(1);
}

}  // namespace

int HandleXError(Display* display, XErrorEvent* error) {
  ++g_error_count;
  for (XErrorTrap* trap = g_innermost_trap; trap != nullptr; trap = trap->outer_) {
    // Serials grow with each request, so an error from a request made before this trap falls
    // through to an outer one.
    if (trap->display_ == display && error->serial >= trap->first_serial_) {
      if (trap->first_error_code_ == 0)
        trap->first_error_code_ = error->error_code;
      return 0;
    }
  }
  if (!IsRaceWithDestruction(*error) && FirstOfItsKind(*error))
    Report(display, *error);
  return 0;
}

void InstallXErrorHandlers() {
  XSetErrorHandler(HandleXError);
  XSetIOErrorHandler(HandleIOError);
}

std::uint64_t XErrorCount() {
  return g_error_count;
}

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), first_serial_(NextRequest(display)), outer_(g_innermost_trap) {
  g_innermost_trap = this;
}

XErrorTrap::~XErrorTrap() {
  XSync(display_, False);
  // Traps must end in reverse order of creation, or the list would keep a pointer to a dead one.
  g_innermost_trap = outer_;
}

bool XErrorTrap::Caught() {
  XSync(display_, False);
  return first_error_code_ != 0;
}

}  // namespace platform
