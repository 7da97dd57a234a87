// The enter/leave bookkeeping of the control under the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/hover_tracker.h"

namespace {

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
