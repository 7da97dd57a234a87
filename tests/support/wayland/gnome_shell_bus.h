#pragma once

// A private connection to a D-Bus message bus for one thread that only
// calls: each call waits for its reply, and whatever else arrives is dropped.

#include <dbus/dbus.h>

#include <memory>
#include <string>

namespace testsupport::gnome_shell {

struct MessageRelease {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

Message MethodCall(const std::string& destination, const std::string& path,
                   const std::string& interface, const std::string& method);

class Bus {
 public:
  // Throws std::runtime_error when the bus cannot be reached.
  explicit Bus(const std::string& address);
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // The reply; throws std::runtime_error with the error's name and text.
  Message Call(const Message& call, int timeout_ms = 5000);
  bool HasOwner(const std::string& name);
  // Throws unless this connection becomes the name's owner.
  void Own(const std::string& name);

  bool GetBooleanProperty(const std::string& destination, const std::string& path,
                          const std::string& interface, const std::string& property);
  void SetBooleanProperty(const std::string& destination, const std::string& path,
                          const std::string& interface, const std::string& property, bool value);

 private:
  void DropIncoming();

  DBusConnection* connection_ = nullptr;
};

}  // namespace testsupport::gnome_shell
