/*
 * Chooses what creates a form's window: the installed factory if there is one, otherwise the X11
 * implementation.
 */
#include "platform/ui/form_window.h"

#include "platform/ui/window_factory.h"
#include "platform/ui/x11/x_form_window.h"

namespace platform {
namespace {

const WindowFactory* g_factory = nullptr;

}  // namespace

void UseWindowFactory(const WindowFactory* factory) {
  // Only the pointer is kept, so the factory must outlive its use here.
  g_factory = factory;
}

const WindowFactory* ActiveWindowFactory() {
  return g_factory;
}

std::unique_ptr<FormWindow> CreateFormWindow(FormWindowClient& client, const TRect& outer) {
  if (g_factory != nullptr)
    return g_factory->create_form_window(client, outer);
  return CreateXFormWindow(client, outer);
}

}  // namespace platform
