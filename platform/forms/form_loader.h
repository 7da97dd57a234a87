#pragma once

#include "platform/core/exceptions.h"
#include "platform/forms/form_class.h"

namespace platform {

class TForm;

// The form resource names a class the loader cannot create, or the form
// class lacks a field the resource needs.
class EClassNotFound : public Exception {
 public:
  using Exception::Exception;
};

// A property or its value in the form resource cannot be read.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// Loads `form` from the resource its class names: sets the form's
// properties, creates its components in resource order and sets theirs, binds
// events to the form's handlers and stores the components in the form's
// fields, all by name; then calls Loaded() on each component and on the form.
// Anything it cannot find or read is an error naming it.
void LoadFormFromResource(TForm& form, const FormClassDescriptor& descriptor);

}  // namespace platform
