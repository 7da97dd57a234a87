// Whether the screen is composited, as the drawing layer tells the windows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/composition_state.h"
#include "platform/core/listener_list.h"

namespace {

using platform::CompositionState;

class CompositionStateTest : public testing::Test {
 protected:
  void TearDown() override { CompositionState::Set(false); }
};

TEST_F(CompositionStateTest, ListenersHearEachChangeAndNothingElse) {
  EXPECT_FALSE(CompositionState::Composited()) << "nobody has said so yet";
  std::vector<bool> heard;
  platform::Subscription subscription =
      CompositionState::Subscribe([&] { heard.push_back(CompositionState::Composited()); });
  for (bool composited : {false, true, true, false, true})
    CompositionState::Set(composited);
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
  subscription = {};
  CompositionState::Set(false);
  EXPECT_EQ(heard.size(), 3u) << "an unsubscribed listener hears no more";
  EXPECT_FALSE(CompositionState::Composited());
}

// A window going away may stop listening while the others are told.
TEST_F(CompositionStateTest, AListenerMayUnsubscribeAnotherWhileBeingTold) {
  int first_heard = 0;
  int second_heard = 0;
  platform::Subscription second;
  const platform::Subscription first = CompositionState::Subscribe([&] {
    ++first_heard;
    second.Cancel();
  });
  second = CompositionState::Subscribe([&] { ++second_heard; });
  CompositionState::Set(true);
  CompositionState::Set(false);
  EXPECT_EQ(first_heard, 2);
  EXPECT_EQ(second_heard, 0) << "taken off before its turn, it is not told";
}

// A listener's owner may go while the list outlives it, or the other way
// round: the program's statics go in no set order at exit.
TEST_F(CompositionStateTest, ASubscriptionMayOutliveItsList) {
  int heard = 0;
  platform::Subscription subscription;
  {
    platform::ListenerList<> list;
    subscription = list.Subscribe([&] { ++heard; });
    list.Notify();
  }
  subscription.Cancel();
  EXPECT_EQ(heard, 1);
}

}  // namespace
