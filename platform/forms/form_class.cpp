/*
 * Holds a form class's fields and handlers as pairs of name and function, in the order they were
 * added, and looks them up by exact name so that names in a form resource can reach C++ members.
 */
#include "platform/forms/form_class.h"

namespace platform {
namespace {

template <class Entry>
const auto* FindByName(const std::vector<std::pair<std::string, Entry>>& entries,
                       const std::string& name) {
  // The scan stops at the first match, so a name added twice resolves to its earlier entry.
  for (const auto& [entry_name, entry] : entries) {
    if (entry_name == name)
      return &entry;
  }
  return static_cast<const Entry*>(nullptr);
}

}  // namespace

const FormClassDescriptor::FieldSetter* FormClassDescriptor::FindField(
    const std::string& name) const {
  // The result points into the vector, so a later AddField may invalidate it.
  return FindByName(fields_, name);
}

const FormClassDescriptor::HandlerBinder* FormClassDescriptor::FindHandler(
    const std::string& name) const {
  return FindByName(handlers_, name);
}

std::vector<std::string> FormClassDescriptor::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& [name, setter] : fields_)
    names.push_back(name);
  return names;
}

void FormClassDescriptor::AddField(std::string name, FieldSetter setter) {
  fields_.emplace_back(std::move(name), std::move(setter));
}

void FormClassDescriptor::AddHandler(std::string name, HandlerBinder binder) {
  handlers_.emplace_back(std::move(name), std::move(binder));
}

}  // namespace platform
