/*
 * Checks how ParseFormText turns form text into a tree of objects with properties and children.
 * One test reads a whole form for nesting and order, one feeds single property lines through
 * ValueOf to check how values are classified and decoded, and one compares the exact messages for
 * malformed text.
 */
#include "platform/forms/form_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

namespace {

using platform::FormValue;
using platform::ParseFormText;

// The reference points into a static object that the next call overwrites, so finish with one
// value before asking for another. `line` must hold a property, or at(0) throws std::out_of_range.
const platform::FormValue& ValueOf(const std::string& line) {
  static platform::FormObject object;
  object = ParseFormText("object A: TA\n  " + line + "\nend\n");
  return object.properties.at(0).value;
}

TEST(FormText, ReadsTheNestingOfObjectsInOrder) {
  const platform::FormObject root = ParseFormText(uitest::TestFormText());
  EXPECT_EQ(root.name, "TestForm");
  EXPECT_EQ(root.class_name, "TTestForm");
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].name, "Label1");
  EXPECT_EQ(root.children[1].name, "Label2");
  EXPECT_EQ(root.children[2].class_name, "TTimer");
  EXPECT_EQ(root.properties.front().name, "Left");
  EXPECT_EQ(root.properties.back().name, "TextHeight");
  // The line is counted from 1 in the whole text, not from the start of Label1.
  EXPECT_EQ(root.children[0].properties[0].line, 19);
}

TEST(FormText, ReadsEachKindOfValue) {
  struct Case {
    std::string line;
    FormValue::Kind kind;
    std::int64_t integer;
    std::string text;
    std::vector<std::string> items;
  };
  // Quoted parts and character codes join into one string: 'a'#9'b'#39 gives a, a tab, b and a
  // quote, and a doubled quote inside a string stands for one. `$` marks a hexadecimal number.
  // Members that do not belong to the kind must stay 0 or empty.
  const std::vector<Case> cases = {
      {"Left = 545", FormValue::Kind::Integer, 545, "", {}},
      {"Font.Height = -11", FormValue::Kind::Integer, -11, "", {}},
      {"Color = $00F0F0F0", FormValue::Kind::Integer, 0xF0F0F0, "", {}},
      {"Caption = 'Form1'", FormValue::Kind::String, 0, "Form1", {}},
      {"Caption = 'it''s'", FormValue::Kind::String, 0, "it's", {}},
      {"Caption = 'a'#9'b'#39", FormValue::Kind::String, 0, "a\tb'", {}},
      {"Caption = ''", FormValue::Kind::String, 0, "", {}},
      {"Color = clBtnFace", FormValue::Kind::Identifier, 0, "clBtnFace", {}},
      {"Font.Style = []", FormValue::Kind::Set, 0, "", {}},
      {"Font.Style = [fsBold, fsItalic]", FormValue::Kind::Set, 0, "", {"fsBold", "fsItalic"}},
  };
  for (const auto& c : cases) {
    const FormValue& value = ValueOf(c.line);
    EXPECT_EQ(value.kind, c.kind) << c.line;
    EXPECT_EQ(value.integer, c.integer) << c.line;
    EXPECT_EQ(value.text, c.text) << c.line;
    EXPECT_EQ(value.items, c.items) << c.line;
  }
}

TEST(FormText, ErrorsNameTheLineAndWhatIsWrong) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "Line 1: 'object' expected"},
      {"object A: TA\n  Left = 1\n", "Line 2: 'end' expected for A"},
      {"object A TA\nend\n", "Line 1: ':' expected"},
      {"object A: TA\n  Left 1\nend\n", "Line 2: '=' expected"},
      {"object A: TA\n  Caption = 'open\nend\n", "Line 2: unterminated string"},
      {"object A: TA\n  Left = 12px\nend\n", "Line 2: malformed number"},
      {"object A: TA\n  Left = 1 2\nend\n", "Line 2: unexpected '2'"},
      {"object A: TA\n  Data = {00}\nend\n", "Line 2: value expected, not '{'"},
      {"object A: TA\n  Style = [fsBold\nend\n", "Line 2: ']' expected"},
      {"object A: TA\nend\nobject B: TB\nend\n", "Line 3: text after the last 'end'"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseFormText(text);
      ADD_FAILURE() << "no error for: " << text;
    } catch (const platform::EParserError& error) {
      EXPECT_EQ(std::string(error.what()), message) << text;
    }
  }
}

}  // namespace
