#pragma once

// The text that describes a form: nested blocks
//
//   object Form1: TForm1
//     Left = 545
//     Caption = 'Form1'
//     Font.Name = 'Tahoma'
//     Font.Style = []
//     OnCreate = FormCreate
//     object Label1: TLabel
//       ...
//     end
//   end
//
// Values are integers (decimal, or hexadecimal after '$'), quoted strings
// ('' inside for a quote; #nn character codes may join quoted parts),
// identifiers (True, clBtnFace, FormCreate) and sets of identifiers ([fsBold]).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"

namespace platform {

class EParserError : public Exception {
 public:
  using Exception::Exception;
};

struct FormValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  std::string text;                // string or identifier
  std::vector<std::string> items;  // set members
};

struct FormProperty {
  std::string name;  // may be dotted: Font.Height
  FormValue value;
  int line = 0;
};

struct FormObject {
  std::string name;
  std::string class_name;
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
  int line = 0;
};

// Throws EParserError naming the line of the first thing it cannot read.
FormObject ParseFormText(std::string_view text);

}  // namespace platform
