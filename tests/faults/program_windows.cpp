/*
 * Looks at the program's windows over X: it lists the error boxes, checks that a window repaints
 * after an Expose, and follows a pulse through an expected list of looks. Boxes are told by a
 * property they carry, not by title or place. The two waiting checks poll until their cap runs
 * out.
 */
#include "tests/faults/program_windows.h"

#include <X11/Xutil.h>

#include <string>

#include "tests/support/x_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;

constexpr char kMessageProperty[] = "_HOVERPULSE_MESSAGE";

// A window being framed may be listed under the root and then under its
// frame: the set keeps it once, and a window read under either is found.
void CollectBoxes(Display* display, ::Window parent, int depth, std::set<::Window>& boxes) {
  ::Window root_return = 0, parent_return = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
    return;
  // A box found is not searched further. Started with depth 2 from the root, the search reads
  // three levels: the root's children, theirs, and theirs again.
  for (unsigned i = 0; i < count; ++i) {
    if (testsupport::ReadStringProperty(display, children[i], kMessageProperty))
      boxes.insert(children[i]);
    else if (depth > 0)
      CollectBoxes(display, children[i], depth - 1, boxes);
  }
  if (children != nullptr)
    XFree(children);
}

constexpr int kPatch = 8;

bool PatchIsBlack(Display* display, ::Window client) {
  const testsupport::IgnoredXErrors ignored(display);
  XImage* image = XGetImage(display, client, 0, 0, kPatch, kPatch, AllPlanes, ZPixmap);
  if (image == nullptr)
    return false;
  const unsigned long black = BlackPixel(display, DefaultScreen(display));
  bool all_black = true;
  for (int y = 0; y < kPatch && all_black; ++y) {
    for (int x = 0; x < kPatch && all_black; ++x)
      all_black = XGetPixel(image, x, y) == black;
  }
  XDestroyImage(image);
  return all_black;
}

}  // namespace

std::set<::Window> ErrorBoxes(Display* display) {
  // A window can go between being listed and being read, which the server answers with an error.
  const testsupport::IgnoredXErrors ignored(display);
  std::set<::Window> boxes;
  CollectBoxes(display, DefaultRootWindow(display), 2, boxes);
  return boxes;
}

bool RepaintsWhenExposed(Display* display, ::Window client, std::chrono::milliseconds cap) {
  {
    const testsupport::IgnoredXErrors ignored(display);
    // The black must be down before XClearArea, whose True asks the server for an Expose of the
    // same patch; the wait below looks for the patch to be no longer all black.
    testsupport::PaintBlack(display, client, kPatch, kPatch);
    XClearArea(display, client, 0, 0, kPatch, kPatch, True);
  }
  return testsupport::WaitUntil([&] { return !PatchIsBlack(display, client); }, cap);
}

testing::AssertionResult ShowsInTurn(e2e::PulseObserver& observer,
                                     const std::vector<e2e::Seen>& steps,
                                     std::chrono::milliseconds cap) {
  std::vector<e2e::Seen> seen;
  // The cap starts anew for each step, so three steps may take up to three caps. Other looks in
  // between are recorded but do not fail the check: steps A, B pass on A, C, B.
  for (std::size_t done = 0; done < steps.size(); ++done) {
    const bool came = testsupport::WaitUntil(
        [&] {
          const e2e::Seen now = observer.Look();
          if (seen.empty() || seen.back() != now)
            seen.push_back(now);
          return now == steps[done];
        },
        cap, 1ms);
    if (!came) {
      return testing::AssertionFailure()
             << "waited in vain for " << e2e::Describe(steps[done]) << " after "
             << e2e::Describe(std::vector<e2e::Seen>(steps.begin(), steps.begin() + done))
             << "; seen: " << e2e::Describe(seen);
    }
  }
  return testing::AssertionSuccess() << "seen: " << e2e::Describe(seen);
}

}  // namespace faults
