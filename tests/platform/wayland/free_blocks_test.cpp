/*
 * Runs a table of scripted takes and gives against a free list of byte ranges. Each row gets a
 * fresh list seeded with 100 bytes; a take's answer is checked at once, while a give shows only in
 * later takes and in the parts compared at the end. The order of steps within a row matters,
 * because each answer depends on the holes left by the steps before it.
 */
#include "platform/wayland/free_blocks.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

using platform::FreeBlocks;
using Parts = std::map<std::size_t, std::size_t>;

// One step on a run that starts as 100 free bytes at offset 0.
struct Step {
  // A take uses size and taken_at, a give uses size and offset; an empty taken_at expects a
  // refusal.
  enum Kind { kTake, kGive } kind;
  std::size_t size;
  std::size_t offset = 0;                    // given back at
  std::optional<std::size_t> taken_at = {};  // what a take answers
};

struct FreeBlocksCase {
  const char* name;
  std::vector<Step> steps;
  // Free parts as offset to size: {50, 50} is 50 free bytes at offset 50.
  Parts parts_after;
};

class FreeBlocksTest : public testing::TestWithParam<FreeBlocksCase> {};

TEST_P(FreeBlocksTest, TakesFirstFitAndMergesWhatComesBack) {
  FreeBlocks blocks;
  blocks.Give(0, 100);
  for (const Step& step : GetParam().steps) {
    if (step.kind == Step::kTake)
      EXPECT_EQ(blocks.Take(step.size), step.taken_at) << "taking " << step.size;
    else
      blocks.Give(step.offset, step.size);
  }
  // Comparing the whole map also catches neighbours left unmerged: {0, 10} and {10, 90} would not
  // equal {0, 100}.
  EXPECT_EQ(blocks.Parts(), GetParam().parts_after);
}

// In AGapTooSmallIsPassedOver, the give leaves 10 bytes at 0 and 80 at 20, so a take of 20 lands
// at 20 and the next take of 10 fills the hole at 0, leaving 60 at 40.
const FreeBlocksCase kCases[] = {
    {.name = "TakesFromTheStart",
     .steps = {{.kind = Step::kTake, .size = 30, .taken_at = 0},
               {.kind = Step::kTake, .size = 20, .taken_at = 30}},
     .parts_after = {{50, 50}}},
    {.name = "AWholeRunTakenLeavesNothing",
     .steps = {{.kind = Step::kTake, .size = 100, .taken_at = 0}},
     .parts_after = {}},
    {.name = "TooLargeIsRefused",
     .steps = {{.kind = Step::kTake, .size = 101, .taken_at = std::nullopt}},
     .parts_after = {{0, 100}}},
    {.name = "AGapTooSmallIsPassedOver",
     .steps = {{.kind = Step::kTake, .size = 10, .taken_at = 0},
               {.kind = Step::kTake, .size = 10, .taken_at = 10},
               {.kind = Step::kGive, .size = 10, .offset = 0},
               {.kind = Step::kTake, .size = 20, .taken_at = 20},
               {.kind = Step::kTake, .size = 10, .taken_at = 0}},
     .parts_after = {{40, 60}}},
    {.name = "GivenBackBetweenItsNeighboursMergesWithBoth",
     .steps = {{.kind = Step::kTake, .size = 10, .taken_at = 0},
               {.kind = Step::kTake, .size = 10, .taken_at = 10},
               {.kind = Step::kTake, .size = 10, .taken_at = 20},
               {.kind = Step::kGive, .size = 10, .offset = 0},
               {.kind = Step::kGive, .size = 10, .offset = 20},
               {.kind = Step::kGive, .size = 10, .offset = 10}},
     .parts_after = {{0, 100}}},
    {.name = "GivenBackApartStaysApart",
     .steps = {{.kind = Step::kTake, .size = 10, .taken_at = 0},
               {.kind = Step::kTake, .size = 10, .taken_at = 10},
               {.kind = Step::kTake, .size = 10, .taken_at = 20},
               {.kind = Step::kGive, .size = 10, .offset = 0}},
     .parts_after = {{0, 10}, {30, 70}}},
    {.name = "NewRoomAtTheEndJoinsTheLastPart",
     .steps = {{.kind = Step::kTake, .size = 90, .taken_at = 0},
               {.kind = Step::kGive, .size = 50, .offset = 100}},
     .parts_after = {{90, 60}}},
    {.name = "NothingGivenIsNoPart",
     .steps = {{.kind = Step::kTake, .size = 100, .taken_at = 0},
               {.kind = Step::kGive, .size = 0, .offset = 40}},
     .parts_after = {}},
};

// Row names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FreeBlocksTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
