// What the UI platform works out without a display: error texts, titles,
// the screen resolution setting, icons, scroll bar arithmetic and the
// enter/leave bookkeeping.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/core/embedded_resources.h"
#include "platform/core/exceptions.h"
#include "platform/ui/control.h"
#include "platform/ui/hover_tracker.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/x11/screen_metrics.h"

namespace {

using platform::TControlScrollBar;

struct ErrorTextCase {
  std::string message;
  std::string shown;
};

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
  const std::vector<ErrorTextCase> cases = {
      {"Not enough timers available", "Not enough timers available."},
      {"Done.", "Done."},
      {"Why?", "Why?."},                              // '?' sorts after '.'
      {"path/", "path/."},                            // '/' is the next character after '.'
      {"Stop!", "Stop!"},                             // '!' sorts before '.'
      {"a-", "a-"},                                   // '-' is the character before '.'
      {"code 42", "code 42."},                        // digits sort after '.'
      {"", ""},                                       // nothing to end
      {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F."},  // a UTF-8 byte sorts after '.'
  };
  for (const auto& [message, shown] : cases) {
    EXPECT_EQ(platform::ErrorBoxText(message), shown) << '"' << message << '"';
  }
}

struct TitleCase {
  std::string path;
  std::string title;
};

TEST(ApplicationTitle, IsTheExecutableNameCapitalised) {
  const std::vector<TitleCase> cases = {
      {"/usr/local/bin/hoverpulse", "Hoverpulse"},
      {"/opt/Hover/HOVERPULSE.EXE", "Hoverpulse"},
      {"relative/dir/my.tool.bin", "My.tool"},
      {"/home/me/.hidden", ".hidden"},
      {"plain", "Plain"},
  };
  for (const auto& [path, title] : cases) {
    EXPECT_EQ(platform::TitleFromExecutablePath(path), title) << path;
  }
}

// The standard handler, with the error box replaced by a recorder.
class ExceptionHandlerTest : public ::testing::Test {
 protected:
  ExceptionHandlerTest() {
    platform::Application->SetErrorPresenter(
        [this](const std::string& caption, const std::string& text) {
          shown.push_back(caption + "|" + text);
        });
  }
  ~ExceptionHandlerTest() override { platform::Application->SetErrorPresenter(nullptr); }

  template <class Throw>
  void Raise(Throw&& raise) {
    platform::Application->Guarded([&] { raise(); });
  }

  std::vector<std::string> shown;
};

TEST_F(ExceptionHandlerTest, ShowsErrorsCaptionedWithTheTitleAndDropsAborts) {
  Raise([] { throw platform::EAbort(); });
  Raise([] { throw platform::EOutOfResources("Not enough timers available"); });
  Raise([] { throw std::runtime_error("Disk full!"); });
  Raise([] { throw 42; });
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Platform_ui_tests|Not enough timers available.",
                       "Platform_ui_tests|Disk full!",
                       "Platform_ui_tests|Unknown error.",
                   }));
}

TEST_F(ExceptionHandlerTest, ATitleTheProgramSetsReplacesTheDerivedOne) {
  platform::Application->SetTitle("Pulse");
  Raise([] { throw platform::Exception("Cannot draw"); });
  platform::Application->SetTitle("");
  EXPECT_EQ(shown, std::vector<std::string>{"Pulse|Cannot draw."});
}

TEST(XftDpiFromResources, ReadsTheEntryAmongOthers) {
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi:\t144\n"), 144);
  EXPECT_EQ(platform::XftDpiFromResources("Xcursor.size:\t24\nXft.dpi: 120.6\nXft.hinting: 1\n"),
            121);
  EXPECT_EQ(platform::XftDpiFromResources("  Xft.dpi :96"), 96);
  EXPECT_EQ(platform::XftDpiFromResources("Xcursor.size:\t24\n"), std::nullopt);
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi:\tlarge\n"), std::nullopt);
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpix: 200\n"), std::nullopt);
  EXPECT_EQ(platform::XftDpiFromResources(""), std::nullopt);
}

// A value no screen has is a mistake in the desktop's settings: ignored, so
// that the font is neither invisible nor larger than the window.
TEST(XftDpiFromResources, IgnoresImplausibleValues) {
  for (const char* text : {"Xft.dpi: 0\n", "Xft.dpi: -144\n", "Xft.dpi: 1e9\n", "Xft.dpi: nan\n",
                           "Xft.dpi: inf\n", "Xft.dpi: 23\n", "Xft.dpi: 961\n"}) {
    EXPECT_EQ(platform::XftDpiFromResources(text), std::nullopt) << text;
  }
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi: 24\n"), 24);
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi: 960\n"), 960);
}

TEST(IconPixels, MapsEachDigitThroughThePalette) {
  platform::PaletteIcon icon{.width = 3, .height = 2, .palette = {}, .rows = {"01f", "F10"}};
  icon.palette[0] = 0x00000000;
  icon.palette[1] = 0xFF102030;
  icon.palette[15] = 0xFFFFFFFF;
  EXPECT_EQ(platform::IconPixels(icon),
            (std::vector<std::uint32_t>{0x00000000, 0xFF102030, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF102030,
                                        0x00000000}));
}

TEST(IconPixels, RejectsRowsThatDoNotMatchTheSize) {
  const std::vector<std::vector<std::string>> bad_rows = {
      {"012"},          // one row short
      {"012", "01"},    // a row too narrow
      {"012", "0123"},  // a row too wide
      {"012", "0g2"},   // not a hexadecimal digit
  };
  for (const auto& rows : bad_rows) {
    const platform::PaletteIcon icon{.width = 3, .height = 2, .palette = {}, .rows = rows};
    EXPECT_THROW(platform::IconPixels(icon), std::invalid_argument) << rows.back();
  }
}

TEST(Resources, NamesAreCaseInsensitive) {
  platform::RegisterFormResource("TSomeForm", "object A: TSomeForm\nend\n");
  ASSERT_TRUE(platform::FindFormResource("TSOMEFORM").has_value());
  EXPECT_EQ(*platform::FindFormResource("tsomeform"), "object A: TSomeForm\nend\n");
  EXPECT_FALSE(platform::FindFormResource("TOTHERFORM").has_value());
}

// A horizontal bar 100 pixels long: 16-pixel arrows, a 68-pixel track.
class ScrollBarTest : public ::testing::Test {
 protected:
  ScrollBarTest() {
    bar.SetOnScroll([this](int delta) { moved += delta; });
    bar.SetBarRect({0, 84, 100, 100});
    bar.SetMetrics(300, 100, true);
  }

  TControlScrollBar bar{platform::TScrollBarKind::sbHorizontal};
  int moved = 0;
};

TEST_F(ScrollBarTest, ThumbIsAsLongAsThePageIsOfTheRange) {
  EXPECT_EQ(bar.MaxPosition(), 200);
  EXPECT_EQ(bar.PartRect(platform::ScrollBarPart::Thumb), (platform::TRect{16, 84, 39, 100}));
  bar.SetPosition(200);
  EXPECT_EQ(bar.PartRect(platform::ScrollBarPart::Thumb), (platform::TRect{61, 84, 84, 100}));
}

TEST_F(ScrollBarTest, ClicksScrollByALineOrAPageWithinTheRange) {
  struct Click {
    int x;
    int position;
  };
  const std::vector<Click> clicks = {
      {5, 0},     // back arrow at the start: nothing to scroll
      {95, 8},    // forward arrow: one line
      {70, 108},  // track after the thumb: one page
      {70, 200},  // the next page stops at the end
      {95, 200},  // and so does the arrow
      {20, 100},  // track before the thumb: a page back
  };
  for (const auto& [x, position] : clicks) {
    EXPECT_TRUE(bar.MouseDown({x, 90}));
    bar.MouseUp();
    EXPECT_EQ(bar.Position(), position) << "after a click at " << x;
  }
  EXPECT_EQ(moved, 100) << "the form is told every move";
  EXPECT_FALSE(bar.MouseDown({50, 80})) << "a press above the bar misses it";
}

TEST_F(ScrollBarTest, DraggedThumbFollowsThePointer) {
  ASSERT_TRUE(bar.MouseDown({20, 90}));  // 4 pixels into the thumb
  ASSERT_TRUE(bar.Dragging());
  bar.MouseMove({20 + 45, 90});  // the whole travel of the thumb
  EXPECT_EQ(bar.Position(), 200);
  bar.MouseMove({20 + 9, 90});
  EXPECT_EQ(bar.Position(), 40);
  bar.MouseMove({-50, 90});
  EXPECT_EQ(bar.Position(), 0);
  bar.MouseUp();
  bar.MouseMove({80, 90});
  EXPECT_EQ(bar.Position(), 0) << "the thumb is let go";
}

TEST_F(ScrollBarTest, ShrinkingTheRangeScrollsBack) {
  bar.SetPosition(150);
  bar.SetMetrics(200, 100, true);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetMetrics(90, 100, false);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(moved, 0);
}

// Controls that count their notices.
class HoverTrackerTest : public ::testing::Test {
 protected:
  HoverTrackerTest() {
    for (auto* control : {&a, &b}) {
      control->OnMouseEnter = [this](platform::TObject* sender) { Note("enter", sender); };
      control->OnMouseLeave = [this](platform::TObject* sender) { Note("leave", sender); };
    }
  }
  void Note(const char* what, platform::TObject* sender) {
    notices.push_back(std::string(what) + (sender == &a ? " a" : " b"));
  }
  void Check(platform::TControl* under_pointer, const platform::TControl* capture = nullptr) {
    const platform::HoverChange change = tracker.Update(under_pointer, capture);
    if (change.left != nullptr)
      change.left->MouseLeave();
    if (change.entered != nullptr)
      change.entered->MouseEnter();
  }

  platform::HoverTracker tracker;
  platform::TControl a{nullptr};
  platform::TControl b{nullptr};
  std::vector<std::string> notices;
};

TEST_F(HoverTrackerTest, OneNoticePerChangeLeaveBeforeEnter) {
  Check(&a);
  Check(&a);
  Check(&b);
  Check(nullptr);
  Check(nullptr);
  EXPECT_EQ(notices, (std::vector<std::string>{"enter a", "leave a", "enter b", "leave b"}));
}

TEST_F(HoverTrackerTest, NoEnterForAStayThatBeganUnderAnotherControlsCapture) {
  Check(&a, &b);
  Check(&a);  // button released, pointer still there
  Check(&b);
  EXPECT_EQ(notices, (std::vector<std::string>{"leave a", "enter b"}));
}

// The control the button went down on keeps its enters while it holds the
// capture: dragged off and back, it is entered again.
TEST_F(HoverTrackerTest, TheCapturingControlIsEnteredAgain) {
  Check(&a);
  Check(&b, &a);
  Check(&a, &a);
  EXPECT_EQ(notices, (std::vector<std::string>{"enter a", "leave a", "leave b", "enter a"}));
}

TEST_F(HoverTrackerTest, ForgetsADestroyedControl) {
  {
    platform::TControl gone(nullptr);
    tracker.Update(&gone, nullptr);
  }
  EXPECT_EQ(tracker.Current(), nullptr);
  Check(&a);
  EXPECT_EQ(notices, std::vector<std::string>{"enter a"});
}

}  // namespace
