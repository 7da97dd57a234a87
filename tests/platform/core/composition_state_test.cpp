// Whether the screen is composited, as the drawing layer tells the windows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/composition_state.h"

namespace {

using platform::CompositionState;

class CompositionStateTest : public testing::Test {
 protected:
  void TearDown() override { CompositionState::Set(false); }
};

TEST_F(CompositionStateTest, ListenersHearEachChangeAndNothingElse) {
  EXPECT_FALSE(CompositionState::Composited()) << "nobody has said so yet";
  std::vector<bool> heard;
  const auto id =
      CompositionState::Subscribe([&] { heard.push_back(CompositionState::Composited()); });
  for (bool composited : {false, true, true, false, true})
    CompositionState::Set(composited);
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
  CompositionState::Unsubscribe(id);
  CompositionState::Set(false);
  EXPECT_EQ(heard.size(), 3u) << "an unsubscribed listener hears no more";
  EXPECT_FALSE(CompositionState::Composited());
}

// A window going away may stop listening while the others are told.
TEST_F(CompositionStateTest, AListenerMayUnsubscribeAnotherWhileBeingTold) {
  int first_heard = 0;
  int second_heard = 0;
  CompositionState::Id second = 0;
  const auto first = CompositionState::Subscribe([&] {
    ++first_heard;
    CompositionState::Unsubscribe(second);
  });
  second = CompositionState::Subscribe([&] { ++second_heard; });
  CompositionState::Set(true);
  CompositionState::Set(false);
  EXPECT_EQ(first_heard, 2);
  EXPECT_LE(second_heard, 1) << "once unsubscribed it hears no more";
  CompositionState::Unsubscribe(first);
}

}  // namespace
