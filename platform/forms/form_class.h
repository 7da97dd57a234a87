#pragma once

// What the form loader needs to know of a form class, which C++ cannot tell
// it: the class's name, its resource, and its component fields and event
// handlers by name. A form class describes itself by specialising FormClass:
//
//   template <>
//   struct platform::FormClass<TForm1> {
//     static const platform::FormClassInfo<TForm1>& Info() {
//       static const auto info = platform::FormClassInfo<TForm1>("TForm1", "TFORM1")
//                                    .Field("Label1", &TForm1::Label1)
//                                    .Handler("FormCreate", &TForm1::FormCreate);
//       return info;
//     }
//   };

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace platform {

class TForm;

class FormClassDescriptor {
 public:
  // Stores the component in the field; false when it is of the wrong class.
  using FieldSetter = std::function<bool(TForm& form, TComponent* component)>;
  // The form's handler as an event.
  using HandlerBinder = std::function<TNotifyEvent(TForm& form)>;

  FormClassDescriptor(std::string class_name, std::string resource_name)
      : class_name_(std::move(class_name)), resource_name_(std::move(resource_name)) {}

  const std::string& ClassName() const { return class_name_; }
  const std::string& ResourceName() const { return resource_name_; }
  const FieldSetter* FindField(const std::string& name) const;
  const HandlerBinder* FindHandler(const std::string& name) const;
  std::vector<std::string> FieldNames() const;

 protected:
  void AddField(std::string name, FieldSetter setter);
  void AddHandler(std::string name, HandlerBinder binder);

 private:
  std::string class_name_;
  std::string resource_name_;
  std::vector<std::pair<std::string, FieldSetter>> fields_;
  std::vector<std::pair<std::string, HandlerBinder>> handlers_;
};

template <class T>
class FormClassInfo : public FormClassDescriptor {
 public:
  using FormClassDescriptor::FormClassDescriptor;

  template <class C>
  FormClassInfo& Field(std::string name, C* T::*member) {
    AddField(std::move(name), [member](TForm& form, TComponent* component) {
      auto* typed = dynamic_cast<C*>(component);
      if (typed == nullptr)
        return false;
      static_cast<T&>(form).*member = typed;
      return true;
    });
    return *this;
  }

  FormClassInfo& Handler(std::string name, void (T::*method)(TObject* sender)) {
    AddHandler(std::move(name), [method](TForm& form) -> TNotifyEvent {
      T* self = &static_cast<T&>(form);
      return [self, method](TObject* sender) { (self->*method)(sender); };
    });
    return *this;
  }
};

// Specialised by each form class with `static const FormClassInfo<T>& Info()`.
template <class T>
struct FormClass;

}  // namespace platform
