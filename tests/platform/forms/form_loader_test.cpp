// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <string>
#include <vector>

#include "platform/core/embedded_resources.h"
#include "platform/forms/form_loader.h"
#include "platform/ui/color.h"

namespace uitest {
namespace {

// No window manager: loading needs a display, not a desktop.
class FormLoaderTest : public UiTest {
 protected:
  FormLoaderTest() : UiTest({.window_manager = false}) {}

  // Loads a fresh test form from `text`, registered under a name of its own.
  void Load(const std::string& text) {
    // A new number for each call keeps a case from loading the text of an earlier one.
    const std::string resource = "LOADERCASE" + std::to_string(++resources_);
    // Each text sits in its own heap string, so its characters do not move when the vector grows
    // and last as long as the fixture.
    texts_.push_back(std::make_unique<std::string>(text));
    platform::RegisterFormResource(resource, *texts_.back());
    platform::TComponent owner(nullptr);
    auto* form = platform::MakeComponent<TTestForm>(&owner);
    platform::LoadFormFromResource(*form, TestFormClass(resource));
  }

  // The test form's text with `from` replaced by `to`.
  static std::string Edited(const std::string& from, const std::string& to) {
    // Only the first match is replaced, so an edit of text that occurs more than once changes the
    // earliest object that has it. If `from` is absent, the expectation names it and replace then
    // throws std::out_of_range.
    std::string text(TestFormText());
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  }

  // Number of the last resource Load registered; the error cases derive the coming name from it.
  int resources_ = 0;

 private:
  std::vector<std::unique_ptr<std::string>> texts_;
};

TEST_F(FormLoaderTest, SetsPropertiesBindsEventsAndFillsFieldsInResourceOrder) {
  TTestForm* form = ShowTestForm();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->ComponentCount(), 3u);
  // The fields must point at the very components the form owns, in the order the resource lists
  // them.
  EXPECT_EQ(form->Components(0), form->Label1);
  EXPECT_EQ(form->Components(1), form->Label2);
  EXPECT_EQ(form->Components(2), form->Timer1);
  EXPECT_EQ(form->Name(), "TestForm");
  EXPECT_EQ(form->Caption(), "UiTestForm");
  EXPECT_EQ(form->Font().Name(), "Tahoma");
  EXPECT_EQ(form->Font().Height(), -11);
  EXPECT_EQ(form->Font().Color(), platform::clWindowText);

  EXPECT_EQ(form->Label1->Caption(), "Label1");
  EXPECT_FALSE(form->Label1->ParentColor());
  EXPECT_TRUE(form->Label2->ParentColor());
  EXPECT_TRUE(form->Label2->ParentFont());
  EXPECT_EQ(form->Timer1->Interval(), 20u);
  EXPECT_FALSE(form->Timer1->Enabled());
  for (std::size_t i = 0; i < form->ComponentCount(); ++i) {
    EXPECT_FALSE(form->Components(i)->Loading()) << form->Components(i)->Name();
  }
  // The events are fired by hand to prove that each handler is bound to the right object. Timer1
  // is disabled, so the one tick comes from this call, while "create" was recorded earlier, when
  // the form was shown.
  form->Label1->MouseEnter();
  form->Label2->MouseLeave();
  form->Timer1->OnTimer(form->Timer1);
  EXPECT_EQ(form->events,
            (std::vector<std::string>{"create", "enter Label1", "leave Label2", "tick"}));
}

TEST_F(FormLoaderTest, LabelsSizeThemselvesToTheirCaption) {
  TTestForm* form = ShowTestForm();
  // The sizes below hold only for Tahoma's metrics, so another font stops the test here instead of
  // causing puzzling mismatches further down.
  ASSERT_EQ(form->ServedFontFamily(form->Font()), "Tahoma")
      << "the tests need the Tahoma-metric font of fonts-wine (FONTCONFIG_FILE)";
  for (platform::TLabel* label : {form->Label1, form->Label2}) {
    EXPECT_EQ(label->Width(), 31) << label->Caption();
    EXPECT_EQ(label->Height(), 13) << label->Caption();
  }
  // Right and bottom are the position plus the measured size: 112 + 31 = 143 and 32 + 13 = 45.
  EXPECT_EQ(form->Label1->BoundsRect(), (platform::TRect{112, 32, 143, 45}));
  EXPECT_EQ(form->Label2->BoundsRect(), (platform::TRect{32, 32, 63, 45}));
  // A new caption resizes the label at once; only the width may change, as the text stays on one
  // line.
  form->Label2->SetCaption("A longer caption");
  EXPECT_GT(form->Label2->Width(), 31);
  EXPECT_EQ(form->Label2->Height(), 13);
}

TEST_F(FormLoaderTest, AFontTheSystemLacksIsServedByASubstitute) {
  TTestForm* form = ShowTestForm();
  platform::TFont font = form->Font();
  font.SetName("No Such Family Anywhere");
  // Which family steps in depends on the machine, so the test asks only for some name and for text
  // with a real extent.
  EXPECT_FALSE(form->ServedFontFamily(font).empty());
  EXPECT_GT(form->TextExtent(font, "Label1").x, 0);
  EXPECT_GT(form->TextExtent(font, "Label1").y, 0);
}

TEST_F(FormLoaderTest, WhatItCannotFindOrReadIsAnErrorNamingIt) {
  // The whole timer block, so that a case can remove it, replace it or put another object after
  // it.
  const std::string timer =
      "  object Timer1: TTimer\n    Enabled = False\n    Interval = 20\n    OnTimer = Timer1Timer\n"
      "  end\n";
  struct Case {
    std::string from;
    std::string to;
    std::string message;  // {} stands for the resource's name
  };
  // Mismatches are tried in both directions: Label3 is an object without a field, and removing the
  // timer leaves a field without an object. Errors in a property carry its full path, such as
  // TestForm.Font.Pitch, whereas a syntax error like the second 20 carries the resource name and
  // the line.
  const std::vector<Case> cases = {
      {"object Label2: TLabel", "object Label2: TButton", "Class TButton not found"},
      {"    Caption = 'Label1'", "    Caption = 'Label1'\n    WordWrap = True",
       "Error reading Label1.WordWrap: property does not exist"},
      {"  Font.Style = []", "  Font.Pitch = fpFixed",
       "Error reading TestForm.Font.Pitch: property does not exist"},
      {"OnMouseEnter = Label2MouseEnter", "OnMouseEnter = Label2MouseEntered",
       "Error reading Label2.OnMouseEnter: handler Label2MouseEntered not found in TTestForm"},
      {"OnCreate = FormCreate", "OnCreate = FormCreated",
       "Error reading TestForm.OnCreate: handler FormCreated not found in TTestForm"},
      {timer, timer + "  object Label3: TLabel\n  end\n", "Field TTestForm.Label3 does not exist"},
      {timer, "", "Field TTestForm.Timer1 has no component in resource {}"},
      {timer, "  object Timer1: TLabel\n    Caption = 'T'\n  end\n",
       "Field TTestForm.Timer1 cannot hold a TLabel"},
      {timer, timer + "  object Label1: TLabel\n  end\n",
       "A component named Label1 already exists"},
      {"    Left = 112", "    Left = '112'", "Error reading Label1.Left: an integer expected"},
      {"  Color = clBtnFace\n  Font", "  Color = clButtonFace\n  Font",
       "Error reading TestForm.Color: unknown colour clButtonFace"},
      {"ParentColor = False", "ParentColor = No",
       "Error reading Label1.ParentColor: True or False expected, not No"},
      {"Font.Style = []", "Font.Style = [fsHeavy]",
       "Error reading TestForm.Font.Style: unknown font style fsHeavy"},
      {"    Interval = 20", "    Interval = -20",
       "Error reading Timer1.Interval: the interval cannot be negative"},
      {"object TestForm: TTestForm", "object TestForm: TOtherForm",
       "Resource {} describes TOtherForm, not TTestForm"},
      {"    Interval = 20", "    Interval = 20 20",
       "Error in resource {}: Line 40: unexpected '20'"},
  };
  for (const auto& [from, to, message] : cases) {
    std::string expected = message;
    if (const auto at = expected.find("{}"); at != std::string::npos) {
      // Load raises resources_ before it builds the name, so the name has to be predicted here: in
      // the first case 0 + 1 gives LOADERCASE1.
      expected.replace(at, 2, "LOADERCASE" + std::to_string(resources_ + 1));
    }
    try {
      Load(Edited(from, to));
      // Reached only if Load returns normally; the failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << "no error for: " << to;
    } catch (const platform::Exception& error) {
      // The cases are held to the exact text of the error, not to its precise type.
      EXPECT_EQ(std::string(error.what()), expected);
    }
  }
}

TEST_F(FormLoaderTest, AMissingResourceIsAnError) {
  platform::TComponent owner(nullptr);
  auto* form = platform::MakeComponent<TTestForm>(&owner);
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          platform::LoadFormFromResource(*form, TestFormClass("NOSUCHFORM"));
        } catch (const platform::EReadError& error) {
          EXPECT_STREQ(error.what(), "Resource NOSUCHFORM not found");
          throw;
        }
      },
      platform::EReadError);
}

TEST_F(FormLoaderTest, CreateFormDropsAFormThatFailsToLoad) {
  // Kept because the next line replaces the text registered for the usual test form, which later
  // tests in the same process may load.
  const std::string_view original = TestFormText();
  // `x` reads as an identifier, so the text itself parses and the load fails on giving Left a
  // value that is not an integer.
  platform::RegisterFormResource("TTESTFORM", "object TestForm: TTestForm\n  Left = x\nend\n");
  platform::TComponent owner(nullptr);
  TTestForm* form = platform::MakeComponent<TTestForm>(&owner);
  EXPECT_THROW(platform::Application->CreateForm(form), platform::EReadError);
  // A failed load must leave nothing behind: the caller's pointer is reset to null, no main form
  // is set and Application owns no component.
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(platform::Application->MainForm(), nullptr);
  EXPECT_EQ(platform::Application->ComponentCount(), 0u);
  // The checks above do not return early when they fail, so the original text is put back in that
  // case too.
  platform::RegisterFormResource("TTESTFORM", original);
}

}  // namespace
}  // namespace uitest
