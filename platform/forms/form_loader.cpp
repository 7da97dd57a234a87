/*
 * Builds a live form from its resource text. LoadFormFromResource finds and parses the text, then
 * a FormReader checks the class name, applies the form's own properties and creates the child
 * components one by one. Each property travels in a PropertyReader, which checks the kind of the
 * value, converts it and words the errors. The Read...Property functions pick the setter by name
 * and return false for a name they do not know, whereas a bad value throws. The Loaded() calls
 * come last, once properties and fields are in place.
 */
#include "platform/forms/form_loader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/embedded_resources.h"
#include "platform/core/timer.h"
#include "platform/forms/form_text.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"

namespace platform {
namespace {

constexpr std::array<std::pair<std::string_view, int>, 5> kCharsets{{
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", 1},
    {"SYMBOL_CHARSET", 2},
    {"OEM_CHARSET", 255},
    {"EASTEUROPE_CHARSET", 238},
}};

constexpr std::array<std::pair<std::string_view, TFontStyle>, 4> kFontStyles{{
    {"fsBold", TFontStyle::fsBold},
    {"fsItalic", TFontStyle::fsItalic},
    {"fsUnderline", TFontStyle::fsUnderline},
    {"fsStrikeOut", TFontStyle::fsStrikeOut},
}};

// One property being read, for reading its value and naming it in errors.
class PropertyReader {
 public:
  // Only references are kept, so the arguments must outlive the reader; ReadProperties builds a
  // fresh one on the stack for each property.
  PropertyReader(const std::string& object_name, const FormProperty& property,
                 const FormClassDescriptor& descriptor, TForm& form)
      : object_name_(object_name), property_(property), descriptor_(descriptor), form_(form) {}

  const std::string& Name() const { return property_.name; }

  [[noreturn]] void Fail(const std::string& why) const {
    throw EReadError("Error reading " + object_name_ + "." + property_.name + ": " + why);
  }

  int Integer() const {
    Expect(FormValue::Kind::Integer, "an integer");
    // The parser lets through magnitudes up to 0xFFFFFFFF, so the cast keeps the low 32 bits:
    // $FF00000F arrives as 4278190095 and becomes -16777201.
    return static_cast<int>(property_.value.integer);
  }
  const std::string& String() const {
    Expect(FormValue::Kind::String, "a string");
    return property_.value.text;
  }
  bool Boolean() const {
    Expect(FormValue::Kind::Identifier, "True or False");
    // The spelling must match exactly: "true" in lower case fails.
    if (property_.value.text == "True")
      return true;
    if (property_.value.text == "False")
      return false;
    Fail("True or False expected, not " + property_.value.text);
  }
  TColor Color() const {
    if (property_.value.kind == FormValue::Kind::Integer)
      return Integer();
    Expect(FormValue::Kind::Identifier, "a colour");
    if (const auto color = ColorFromIdentifier(property_.value.text))
      return *color;
    Fail("unknown colour " + property_.value.text);
  }
  int Charset() const {
    if (property_.value.kind == FormValue::Kind::Integer)
      return Integer();
    Expect(FormValue::Kind::Identifier, "a character set");
    // Names outside the table are errors, but a charset written as a number took the branch above
    // and is not checked against it.
    for (const auto& [name, value] : kCharsets) {
      if (name == property_.value.text)
        return value;
    }
    Fail("unknown character set " + property_.value.text);
  }
  TFontStyles FontStyles() const {
    Expect(FormValue::Kind::Set, "a set of font styles");
    TFontStyles styles;
    // An empty set, [], skips the loop. One unknown item throws, so the caller never gets a partly
    // read set.
    for (const std::string& item : property_.value.items)
      styles.Include(FontStyle(item));
    return styles;
  }
  TNotifyEvent Handler() const {
    Expect(FormValue::Kind::Identifier, "a handler name");
    const auto* binder = descriptor_.FindHandler(property_.value.text);
    if (binder == nullptr) {
      Fail("handler " + property_.value.text + " not found in " + descriptor_.ClassName());
    }
    // The binder is given the form even when the property belongs to a child, so a label's event
    // calls a method of the form. The event keeps a pointer to the form and must not fire after
    // the form is gone.
    return (*binder)(form_);
  }

 private:
  void Expect(FormValue::Kind kind, const char* what) const {
    if (property_.value.kind != kind)
      Fail(std::string(what) + " expected");
  }
  TFontStyle FontStyle(const std::string& item) const {
    for (const auto& [name, style] : kFontStyles) {
      if (name == item)
        return style;
    }
    Fail("unknown font style " + item);
  }

  const std::string& object_name_;
  const FormProperty& property_;
  const FormClassDescriptor& descriptor_;
  TForm& form_;
};

bool ReadFontProperty(TControl& control, const PropertyReader& reader, int pixels_per_inch) {
  const std::string& name = reader.Name();
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  if (name.rfind("Font.", 0) != 0)
    return false;
  // Starting from the control's current font lets separate lines such as Font.Name and Font.Style
  // each change one attribute and keep the others.
  TFont font = control.Font();
  const std::string member = name.substr(5);
  if (member == "Name") {
    font.SetName(reader.String());
  } else if (member == "Height") {
    font.SetHeight(reader.Integer());
  } else if (member == "Size") {
    // A point is 1/72 inch, so size 8 at 96 pixels per inch gives 8 * 96 / 72, rounded to 11, and
    // a height of -11. By the Windows convention a negative height measures the characters rather
    // than the whole cell.
    font.SetHeight(-MulDiv(reader.Integer(), pixels_per_inch, 72));
  } else if (member == "Color") {
    font.SetColor(reader.Color());
  } else if (member == "Charset") {
    font.SetCharset(reader.Charset());
  } else if (member == "Style") {
    font.SetStyle(reader.FontStyles());
  } else {
    // Returns before SetFont, so an unknown member leaves the control's font as it was.
    return false;
  }
  control.SetFont(font);
  return true;
}

bool ReadControlProperty(TControl& control, const PropertyReader& reader, int pixels_per_inch) {
  const std::string& name = reader.Name();
  if (name == "Left") {
    control.SetLeft(reader.Integer());
  } else if (name == "Top") {
    control.SetTop(reader.Integer());
  } else if (name == "Width") {
    control.SetWidth(reader.Integer());
  } else if (name == "Height") {
    control.SetHeight(reader.Integer());
  } else if (name == "Color") {
    control.SetColor(reader.Color());
  } else if (name == "ParentColor") {
    control.SetParentColor(reader.Boolean());
  } else if (name == "ParentFont") {
    control.SetParentFont(reader.Boolean());
  } else if (name == "Visible") {
    control.SetVisible(reader.Boolean());
  } else if (name == "OnMouseEnter") {
    control.OnMouseEnter = reader.Handler();
  } else if (name == "OnMouseLeave") {
    control.OnMouseLeave = reader.Handler();
  } else {
    return ReadFontProperty(control, reader, pixels_per_inch);
  }
  return true;
}

bool ReadLabelProperty(TLabel& label, const PropertyReader& reader) {
  const std::string& name = reader.Name();
  if (name == "Caption") {
    label.SetCaption(reader.String());
  } else if (name == "AutoSize") {
    label.SetAutoSize(reader.Boolean());
  } else if (name == "Transparent") {
    label.SetTransparent(reader.Boolean());
  } else {
    return false;
  }
  return true;
}

bool ReadFormProperty(TForm& form, const PropertyReader& reader) {
  const std::string& name = reader.Name();
  if (name == "Caption") {
    form.SetCaption(reader.String());
  } else if (name == "PixelsPerInch") {
    form.SetPixelsPerInch(reader.Integer());
  } else if (name == "TextHeight") {
    form.SetTextHeight(reader.Integer());
  } else if (name == "OldCreateOrder") {
    form.SetOldCreateOrder(reader.Boolean());
  } else if (name == "DoubleBuffered") {
    form.SetDoubleBuffered(reader.Boolean());
  } else if (name == "AutoScroll") {
    form.SetAutoScroll(reader.Boolean());
  } else if (name == "OnCreate") {
    form.OnCreate = reader.Handler();
  } else if (name == "OnDestroy") {
    form.OnDestroy = reader.Handler();
  } else {
    return false;
  }
  return true;
}

bool ReadTimerProperty(TTimer& timer, const PropertyReader& reader) {
  const std::string& name = reader.Name();
  if (name == "Enabled") {
    timer.SetEnabled(reader.Boolean());
  } else if (name == "Interval") {
    const int interval = reader.Integer();
    // Must come before the cast, which would turn -1 into 4294967295. Zero is accepted.
    if (interval < 0)
      reader.Fail("the interval cannot be negative");
    timer.SetInterval(static_cast<unsigned>(interval));
  } else if (name == "OnTimer") {
    timer.OnTimer = reader.Handler();
  } else {
    return false;
  }
  return true;
}

// Carries out a single load. Components are gathered in loaded_ as they are created so that they
// can be notified together at the end; the list is never cleared, so each load needs its own
// FormReader.
class FormReader {
 public:
  FormReader(TForm& form, const FormClassDescriptor& descriptor)
      : form_(form), descriptor_(descriptor) {}

  void Load(const FormObject& root) {
    // Comes before the first change to the form, so a resource for another class leaves it
    // untouched.
    if (root.class_name != descriptor_.ClassName()) {
      throw EClassNotFound("Resource " + descriptor_.ResourceName() + " describes " +
                           root.class_name + ", not " + descriptor_.ClassName());
    }
    form_.BeginLoading();
    form_.SetName(root.name);
    // The parser keeps properties and children apart, so the form's own properties are applied
    // first wherever they stand in the text. PixelsPerInch is therefore set before a child's
    // Font.Size is converted.
    ReadProperties(form_, root);
    for (const FormObject& child : root.children)
      ReadComponent(child);
    // Runs before the first Loaded() call, so a field without a component stops the load while no
    // component has been told it is complete.
    CheckFieldsFilled();
    // Components are notified in resource order and the form last, when its components have
    // finished.
    for (TComponent* component : loaded_)
      component->Loaded();
    form_.Loaded();
  }

 private:
  void ReadComponent(const FormObject& object) {
    // Names must be unique within the form, because fields are matched to components by name. A
    // component the form owned before loading counts too.
    if (form_.FindComponent(object.name) != nullptr) {
      throw EReadError("A component named " + object.name + " already exists");
    }
    // Only the form itself may contain objects, so nesting goes one level deep. Checking here
    // rejects the block before its component is created.
    if (!object.children.empty()) {
      throw EReadError("Error reading " + object.name + ": a " + object.class_name +
                       " holds no components");
    }
    TComponent* component = Create(object.class_name);
    component->SetName(object.name);
    component->BeginLoading();
    // The parent is set before the properties are read; a component that is not a control, such as
    // a timer, skips this step.
    if (auto* control = dynamic_cast<TControl*>(component))
      control->SetParent(&form_);
    loaded_.push_back(component);
    ReadProperties(*component, object);
    StoreField(*component, object);
  }

  TComponent* Create(const std::string& class_name) {
    if (class_name == "TLabel")
      return MakeComponent<TLabel>(&form_);
    if (class_name == "TTimer")
      return MakeComponent<TTimer>(&form_);
    throw EClassNotFound("Class " + class_name + " not found");
  }

  void ReadProperties(TComponent& component, const FormObject& object) {
    for (const FormProperty& property : object.properties) {
      const PropertyReader reader(object.name, property, descriptor_, form_);
      // False means that no reader knew the name.
      if (!ReadProperty(component, reader))
        reader.Fail("property does not exist");
    }
  }

  bool ReadProperty(TComponent& component, const PropertyReader& reader) {
    if (reader.Name() == "Tag") {
      component.SetTag(reader.Integer());
      return true;
    }
    // A timer's answer is final, so a name such as Left on a timer is an error.
    if (auto* timer = dynamic_cast<TTimer*>(&component))
      return ReadTimerProperty(*timer, reader);
    // Labels, and forms below, try their own names first and fall through to those shared by
    // controls: Caption is taken here, while Left goes on to ReadControlProperty.
    if (auto* label = dynamic_cast<TLabel*>(&component);
        label && ReadLabelProperty(*label, reader)) {
      return true;
    }
    if (auto* form = dynamic_cast<TForm*>(&component); form && ReadFormProperty(*form, reader)) {
      return true;
    }
    if (auto* control = dynamic_cast<TControl*>(&component)) {
      // The resolution is asked for anew with each property, so among the form's own lines
      // PixelsPerInch must stand before a Font.Size that relies on it.
      return ReadControlProperty(*control, reader, form_.PixelsPerInch());
    }
    return false;
  }

  void StoreField(TComponent& component, const FormObject& object) {
    // Every component in the resource needs a field of the same name in the form class;
    // CheckFieldsFilled covers the opposite direction.
    const auto* setter = descriptor_.FindField(object.name);
    if (setter == nullptr) {
      throw EClassNotFound("Field " + descriptor_.ClassName() + "." + object.name +
                           " does not exist");
    }
    // The setter refuses when its dynamic_cast fails, for instance for a TTimer offered to a
    // TLabel field, and leaves the field unchanged.
    if (!(*setter)(form_, &component)) {
      throw EReadError("Field " + descriptor_.ClassName() + "." + object.name + " cannot hold a " +
                       object.class_name);
    }
  }

  void CheckFieldsFilled() const {
    for (const std::string& field : descriptor_.FieldNames()) {
      if (form_.FindComponent(field) == nullptr) {
        throw EClassNotFound("Field " + descriptor_.ClassName() + "." + field +
                             " has no component in resource " + descriptor_.ResourceName());
      }
    }
  }

  TForm& form_;
  const FormClassDescriptor& descriptor_;
  std::vector<TComponent*> loaded_;
};

}  // namespace

void LoadFormFromResource(TForm& form, const FormClassDescriptor& descriptor) {
  const auto text = FindFormResource(descriptor.ResourceName());
  if (!text)
    throw EReadError("Resource " + descriptor.ResourceName() + " not found");
  FormObject root;
  try {
    root = ParseFormText(*text);
  } catch (const EParserError& error) {
    throw EParserError("Error in resource " + descriptor.ResourceName() + ": " + error.what());
  }
  // The whole text has been parsed by now, so a syntax error never leaves the form half loaded. An
  // error thrown from here on does not undo the properties and components already set.
  FormReader(form, descriptor).Load(root);
}

}  // namespace platform
