#pragma once

// Pictures of what KWin shows, from its screenshot service on the session
// bus: the area is written raw into a pipe the call hands over.

#include <memory>
#include <string>

#include "tests/support/image.h"

struct DBusConnection;

namespace testsupport {

class KWinScreenshot {
 public:
  // Connects to the bus at `bus_address`; throws std::runtime_error if it cannot.
  explicit KWinScreenshot(const std::string& bus_address);
  ~KWinScreenshot();
  KWinScreenshot(const KWinScreenshot&) = delete;
  KWinScreenshot& operator=(const KWinScreenshot&) = delete;

  // The area of the screen as the compositor last painted it, without the
  // cursor; throws std::runtime_error saying what went wrong.
  Image CaptureArea(int x, int y, int width, int height);

 private:
  struct CloseConnection {
    void operator()(DBusConnection* connection) const;
  };
  std::unique_ptr<DBusConnection, CloseConnection> connection_;
};

}  // namespace testsupport
