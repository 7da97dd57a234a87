/*
 * Makes blocking calls over a private libdbus connection and reports failures as
 * std::runtime_error. A request is made by MethodCall and goes through Bus::Call, which sends it
 * and waits for the reply; reading and setting a property are built on these two. Each method that
 * waits on the bus empties the incoming queue before it looks at the outcome, so a throw leaves no
 * stray messages queued. A local wrapper owns libdbus's error and frees its strings on every way
 * out.
 */
#include "tests/support/wayland/gnome_shell_bus.h"

#include <stdexcept>

namespace testsupport::gnome_shell {
namespace {

class Error {
 public:
  // libdbus wants an error initialised before use and not already set when passed in, so each
  // method makes a new one.
  Error() { dbus_error_init(&error_); }
  ~Error() { dbus_error_free(&error_); }
  // A copy would hold the same strings and free them a second time.
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;

  // Lets `&error` be passed straight to libdbus, which expects a DBusError pointer.
  DBusError* operator&() { return &error_; }
  bool IsSet() const { return dbus_error_is_set(&error_) != 0; }
  // Both strings are null while no error is set, and a std::string must not be built from null.
  std::string Text() const {
    return std::string(error_.name ? error_.name : "") + ": " +
           (error_.message ? error_.message : "");
  }

 private:
  DBusError error_;
};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("D-Bus: " + what);
}

}  // namespace

Message MethodCall(const std::string& destination, const std::string& path,
                   const std::string& interface, const std::string& method) {
  Message message(dbus_message_new_method_call(destination.c_str(), path.c_str(), interface.c_str(),
                                               method.c_str()));
  // libdbus returns null here when memory runs out.
  if (!message)
    Fail("cannot make a call to " + method);
  return message;
}

Bus::Bus(const std::string& address) {
  Error error;
  connection_ = dbus_connection_open_private(address.c_str(), &error);
  if (connection_ == nullptr)
    Fail("cannot connect to " + address + ": " + error.Text());
  // Otherwise libdbus may end the whole test process when the bus goes away.
  dbus_connection_set_exit_on_disconnect(connection_, FALSE);
  // Registering gives the connection its unique name; the bus accepts no other call before it.
  if (!dbus_bus_register(connection_, &error)) {
    // The destructor does not run for an object whose constructor throws, so the connection is
    // released here.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    Fail("cannot register on " + address + ": " + error.Text());
  }
}

Bus::~Bus() {
  // A private connection must be closed by its owner before the last reference goes.
  dbus_connection_close(connection_);
  dbus_connection_unref(connection_);
}

Message Bus::Call(const Message& call, int timeout_ms) {
  Error error;
  Message reply(
      dbus_connection_send_with_reply_and_block(connection_, call.get(), timeout_ms, &error));
  // Signals and other messages can arrive during the wait; they are dropped whether or not the
  // call succeeded.
  DropIncoming();
  if (!reply) {
    Fail(std::string(dbus_message_get_interface(call.get())) + "." +
         dbus_message_get_member(call.get()) + " failed: " + error.Text());
  }
  return reply;
}

bool Bus::HasOwner(const std::string& name) {
  Error error;
  // The result is false both for a name without an owner and for a failed question; only the error
  // tells them apart.
  const bool owned = dbus_bus_name_has_owner(connection_, name.c_str(), &error) != 0;
  DropIncoming();
  if (error.IsSet())
    Fail("cannot ask who owns " + name + ": " + error.Text());
  return owned;
}

void Bus::Own(const std::string& name) {
  Error error;
  // With this flag a name already taken is refused at once instead of queued for. That refusal
  // sets no error, so the text below adds one only when it is there.
  const int result =
      dbus_bus_request_name(connection_, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
  DropIncoming();
  if (result != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    Fail("cannot own " + name + (error.IsSet() ? ": " + error.Text() : std::string()));
}

bool Bus::GetBooleanProperty(const std::string& destination, const std::string& path,
                             const std::string& interface, const std::string& property) {
  Message call = MethodCall(destination, path, DBUS_INTERFACE_PROPERTIES, "Get");
  const char* interface_name = interface.c_str();
  const char* property_name = property.c_str();
  // libdbus takes the address of each string pointer, not the pointer itself.
  dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface_name, DBUS_TYPE_STRING,
                           &property_name, DBUS_TYPE_INVALID);
  const Message reply = Call(call);
  DBusMessageIter top;
  DBusMessageIter variant;
  if (!dbus_message_iter_init(reply.get(), &top) ||
      dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_VARIANT)
    Fail(property + " is not a variant");
  // A property's value comes wrapped in a variant, so its type shows only one level down.
  dbus_message_iter_recurse(&top, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
    Fail(property + " is not a boolean");
  // libdbus writes a boolean as four bytes, more than a C++ bool need hold.
  dbus_bool_t value = FALSE;
  dbus_message_iter_get_basic(&variant, &value);
  return value != 0;
}

void Bus::SetBooleanProperty(const std::string& destination, const std::string& path,
                             const std::string& interface, const std::string& property,
                             bool value) {
  Message call = MethodCall(destination, path, DBUS_INTERFACE_PROPERTIES, "Set");
  const char* interface_name = interface.c_str();
  const char* property_name = property.c_str();
  const dbus_bool_t boolean = value ? TRUE : FALSE;
  DBusMessageIter top;
  DBusMessageIter variant;
  dbus_message_iter_init_append(call.get(), &top);
  // The chain stops at the first step that fails. The variant must be closed before the message is
  // sent.
  const bool built = dbus_message_iter_append_basic(&top, DBUS_TYPE_STRING, &interface_name) &&
                     dbus_message_iter_append_basic(&top, DBUS_TYPE_STRING, &property_name) &&
                     dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT,
                                                      DBUS_TYPE_BOOLEAN_AS_STRING, &variant) &&
                     dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &boolean) &&
                     dbus_message_iter_close_container(&top, &variant);
  if (!built)
    Fail("cannot build the call that sets " + property);
  // The reply holds nothing of use, but waiting for it turns a refused change into an exception.
  Call(call);
}

void Bus::DropIncoming() {
  // A timeout of 0 reads what is there without blocking, and the result is false once the
  // connection is lost, which also ends the loop. A popped message belongs to the caller.
  while (dbus_connection_read_write(connection_, 0)) {
    DBusMessage* message = dbus_connection_pop_message(connection_);
    if (message == nullptr)
      break;
    dbus_message_unref(message);
  }
}

}  // namespace testsupport::gnome_shell
