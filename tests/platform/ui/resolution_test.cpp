// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <ostream>
#include <string_view>

namespace uitest {
namespace {

struct ResolutionCase {
  const char* name;
  int server_dpi;         // what the X server says its screen measures
  const char* resources;  // the desktop's RESOURCE_MANAGER, or null for none
  int font_height;        // the form's font afterwards
  int label1_left, label1_top, label2_left, label_height;
};

std::ostream& operator<<(std::ostream& out, const ResolutionCase& c) {
  return out << c.name;
}

// Sets the desktop's RESOURCE_MANAGER, as a settings daemon does.
void SetDesktopResources(testsupport::XSession& session, std::string_view resources) {
  Display* test = session.Connection();
  XChangeProperty(test, session.Root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(test, False);
}

class ResolutionTest : public UiTest, public ::testing::WithParamInterface<ResolutionCase> {
 protected:
  ResolutionTest() : UiTest({.dpi = GetParam().server_dpi}) {}
};

// The font follows the desktop's Xft.dpi; the labels follow the font's text
// height (144 pixels per inch: a 17-pixel font whose line is 21 high, so the
// layout scales by 21/13); the window keeps its designed outer size.
TEST_P(ResolutionTest, FontAndLabelsFollowXftDpiAndTheWindowKeepsItsSize) {
  const ResolutionCase& c = GetParam();
  if (c.resources != nullptr)
    SetDesktopResources(session_, c.resources);
  TTestForm* form = ShowTestForm();
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  EXPECT_EQ(form->Font().Height(), c.font_height);
  EXPECT_EQ(form->Label1->Left(), c.label1_left);
  EXPECT_EQ(form->Label1->Top(), c.label1_top);
  EXPECT_EQ(form->Label2->Left(), c.label2_left);
  EXPECT_EQ(form->Label1->Height(), c.label_height);
  EXPECT_EQ(form->Label1->Width(), form->TextExtent(form->Font(), "Label1").x);
  if (c.font_height == -11) {
    EXPECT_EQ(form->Label1->Width(), 31);
  } else {
    EXPECT_GT(form->Label1->Width(), 31);
  }
  EXPECT_EQ(form->Width(), 210);
  EXPECT_EQ(form->Height(), 99);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ResolutionTest,
    ::testing::Values(
        ResolutionCase{"XftDpi144", 96, "Xft.dpi:\t144\n", -17, 181, 52, 52, 21},
        ResolutionCase{"XftDpi120AmongOtherResources", 96,
                       "Xcursor.size:\t24\nXft.dpi:\t120\nXft.antialias:\t1\n", -14, 146, 42, 42,
                       17},
        ResolutionCase{"ServerAt144WithoutXftDpi", 144, nullptr, -11, 112, 32, 32, 13},
        ResolutionCase{"ServerAt144ResourcesWithoutXftDpi", 144, "Xcursor.size:\t24\n", -11, 112,
                       32, 32, 13},
        ResolutionCase{"ServerAt144XftDpi96", 144, "Xft.dpi:\t96\n", -11, 112, 32, 32, 13},
        ResolutionCase{"ImplausibleXftDpi", 96, "Xft.dpi:\t5000\n", -11, 112, 32, 32, 13}),
    [](const ::testing::TestParamInfo<ResolutionCase>& info) { return info.param.name; });

class ResolutionChangeTest : public UiTest {
 protected:
  ResolutionChangeTest() : UiTest({.dpi = 96}) {}
};

// A form made once the program runs follows the desktop's resolution as it
// stands then, not as it stood when the program started.
TEST_F(ResolutionChangeTest, AFormMadeLaterFollowsTheDesktopsNewResolution) {
  SetDesktopResources(session_, "Xft.dpi:\t96\n");
  TTestForm* first = ShowTestForm();
  EXPECT_EQ(first->Font().Height(), -11);
  SetDesktopResources(session_, "Xft.dpi:\t144\n");
  TTestForm* second = ShowTestForm();
  EXPECT_EQ(second->Font().Height(), -17);
  EXPECT_EQ(second->Label1->Left(), 181);
}

}  // namespace
}  // namespace uitest
