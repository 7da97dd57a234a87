// Which window system the program runs on: the order HOVERPULSE_BACKEND
// names, and what happens as each system in it opens, cannot be reached or
// lacks what the program needs.

#include "platform/core/window_system_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Two tables drive these tests, each row holding an input and what must come of it. The first half
// turns a request string into an order of systems and an optional warning. The second hands such
// an order to ChooseWindowSystem with a callback that only looks up scripted results.
constexpr WindowSystem kX11 = WindowSystem::kX11;
constexpr WindowSystem kWayland = WindowSystem::kWayland;

// Whatever is not kX11 reads as "wayland", so a further system would need its own branch here.
std::string NameOf(WindowSystem system) {
  return system == kX11 ? "x11" : "wayland";
}

// Joins the names with commas, so that two orders compare as text and a failed check prints
// "wayland,x11" instead of enum values. An empty list gives an empty string.
std::string Names(const std::vector<WindowSystem>& systems) {
  std::string names;
  for (const WindowSystem system : systems)
    names += (names.empty() ? "" : ",") + NameOf(system);
  return names;
}

// Holds the whole expected text with the request quoted unchanged, so a new wording of the warning
// has to be made here too.
std::string UnknownWarning(const std::string& request) {
  return "HOVERPULSE_BACKEND names no window system: \"" + request +
         "\" (x11, wayland or a list of them); trying both";
}

struct OrderCase {
  const char* name;
  std::optional<std::string> request;  // nullopt: the variable is unset
  std::vector<WindowSystem> systems;
  // A row that sets this must have a request, because the test dereferences it to build the
  // expected text.
  bool warns = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OrderCase.
void PrintTo(const OrderCase& row, std::ostream* out) {
  *out << row.name;
}

class OrderFromRequestTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderFromRequestTest, NamesTheSystemsInOrder) {
  const OrderCase& row = GetParam();
  // A null pointer is what getenv gives for an unset variable, which keeps that case apart from an
  // empty string.
  const WindowSystemOrder order = OrderFromRequest(row.request ? row.request->c_str() : nullptr);
  EXPECT_EQ(Names(order.systems), Names(row.systems));
  if (row.warns)
    EXPECT_EQ(order.warning, UnknownWarning(*row.request));
  else
    EXPECT_EQ(order.warning, std::nullopt);
}

// "*" adds the systems not yet named, X11 before Wayland: "wayland,*" gives wayland,x11, while
// "*,wayland" gives x11,wayland because the later name adds nothing. One bad item discards the
// whole request, so "wayland,bogus" ends as x11,wayland with a warning. A comma at the end is
// accepted, an empty item in the middle is not.
const OrderCase kOrderCases[] = {
    {"Unset", std::nullopt, {kX11, kWayland}},
    {"Empty", "", {kX11, kWayland}},
    {"X11", "x11", {kX11}},
    {"Wayland", "wayland", {kWayland}},
    {"WaylandThenX11", "wayland,x11", {kWayland, kX11}},
    {"X11ThenWayland", "x11,wayland", {kX11, kWayland}},
    {"Any", "*", {kX11, kWayland}},
    {"WaylandThenAny", "wayland,*", {kWayland, kX11}},
    {"X11ThenAny", "x11,*", {kX11, kWayland}},
    {"AnyThenWayland", "*,wayland", {kX11, kWayland}},
    {"SameNameTwice", "wayland,wayland", {kWayland}},
    {"DuplicatesKeepTheFirstPlace", "wayland,x11,wayland,x11", {kWayland, kX11}},
    {"TrailingComma", "wayland,", {kWayland}},
    {"UnknownName", "bogus", {kX11, kWayland}, true},
    {"NamesAreCaseSensitive", "X11", {kX11, kWayland}, true},
    {"KnownThenUnknown", "wayland,bogus", {kX11, kWayland}, true},
    {"UnknownThenKnown", "bogus,wayland", {kX11, kWayland}, true},
    {"EmptyItemInTheList", "x11,,wayland", {kX11, kWayland}, true},
    {"SpacesAreNotStripped", "wayland, x11", {kX11, kWayland}, true},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, OrderFromRequestTest, testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Kind = OpenOutcome::Kind;

// Messages are compared whole, so these three texts must differ for a test to show whose reason
// was given.
constexpr char kNoDisplay[] = "cannot open display (DISPLAY is not set)";
constexpr char kNoCompositor[] = "cannot connect to the Wayland display \"wayland-9\"";
constexpr char kNoSubcompositor[] = "the Wayland compositor offers no wl_subcompositor";

// `order` and `warning` go in, `outcomes` scripts the attempts, and the last three fields are what
// must come out.
struct ChoiceCase {
  const char* name;
  std::vector<WindowSystem> order;
  std::optional<std::string> warning;
  // How opening each system goes; a system left out must not be tried.
  std::map<WindowSystem, OpenOutcome> outcomes;
  // nullopt when no system could be used.
  std::optional<WindowSystem> chosen;
  std::vector<std::string> messages;
  // May hold a system that `order` leaves out, since a lacking compositor brings in X11 unasked.
  std::vector<WindowSystem> tried;
};

void PrintTo(const ChoiceCase& row, std::ostream* out) {
  *out << row.name;
}

// The two failures are treated differently. An unreachable system is passed over without a message
// when a later one opens; a lacking compositor is reported even when X11 then opens.
const OpenOutcome kOpened{Kind::kOpened, {}};
const OpenOutcome kXUnreachable{Kind::kUnreachable, kNoDisplay};
const OpenOutcome kWaylandUnreachable{Kind::kUnreachable, kNoCompositor};
const OpenOutcome kWaylandLacking{Kind::kLacking, kNoSubcompositor};

class ChooseWindowSystemTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseWindowSystemTest, TriesInOrderAndSaysWhy) {
  const ChoiceCase& row = GetParam();
  std::vector<WindowSystem> tried;
  const WindowSystemChoice choice =
      ChooseWindowSystem({row.order, row.warning}, [&](WindowSystem system) {
        tried.push_back(system);
        const auto outcome = row.outcomes.find(system);
        // ADD_FAILURE records the failure without leaving the lambda, which must still return an
        // outcome; an unreachable one lets the choice run to its end.
        if (outcome == row.outcomes.end()) {
          ADD_FAILURE() << NameOf(system) << " was tried";
          return kXUnreachable;
        }
        return outcome->second;
      });
  EXPECT_EQ(choice.system, row.chosen);
  EXPECT_EQ(choice.messages, row.messages);
  // Compares order and number, so a system tried twice shows up as well.
  EXPECT_EQ(Names(tried), Names(row.tried));
}

// When nothing opens, one reason is given: the first system's if all were unreachable, but what
// the compositor lacks if it came to that. With x11,wayland, no X display and a lacking
// compositor, kNoDisplay is dropped, only kNoSubcompositor is reported, and X11 is not tried a
// second time.
const ChoiceCase kChoiceCases[] = {
    {"X11Opens", {kX11, kWayland}, {}, {{kX11, kOpened}}, kX11, {}, {kX11}},
    {"NoXSoWayland",
     {kX11, kWayland},
     {},
     {{kX11, kXUnreachable}, {kWayland, kOpened}},
     kWayland,
     {},
     {kX11, kWayland}},
    {"WaylandAskedFirstOpens",
     {kWayland, kX11},
     {},
     {{kWayland, kOpened}},
     kWayland,
     {},
     {kWayland}},
    {"NeitherReachableSaysTheFirstReason",
     {kX11, kWayland},
     {},
     {{kX11, kXUnreachable}, {kWayland, kWaylandUnreachable}},
     std::nullopt,
     {kNoDisplay},
     {kX11, kWayland}},
    {"NeitherReachableWaylandFirstSaysItsReason",
     {kWayland, kX11},
     {},
     {{kWayland, kWaylandUnreachable}, {kX11, kXUnreachable}},
     std::nullopt,
     {kNoCompositor},
     {kWayland, kX11}},
    {"OnlyWaylandAskedAndUnreachableLeavesX11Untried",
     {kWayland},
     {},
     {{kWayland, kWaylandUnreachable}},
     std::nullopt,
     {kNoCompositor},
     {kWayland}},
    {"OnlyX11AskedAndUnreachableLeavesWaylandUntried",
     {kX11},
     {},
     {{kX11, kXUnreachable}},
     std::nullopt,
     {kNoDisplay},
     {kX11}},
    {"LackingCompositorThenX11EvenWhenNotAsked",
     {kWayland},
     {},
     {{kWayland, kWaylandLacking}, {kX11, kOpened}},
     kX11,
     {kNoSubcompositor},
     {kWayland, kX11}},
    {"LackingCompositorAfterNoXTriesX11NoMore",
     {kX11, kWayland},
     {},
     {{kX11, kXUnreachable}, {kWayland, kWaylandLacking}},
     std::nullopt,
     {kNoSubcompositor},
     {kX11, kWayland}},
    {"LackingCompositorAndNoXSaysOnlyWhatItLacks",
     {kWayland},
     {},
     {{kWayland, kWaylandLacking}, {kX11, kXUnreachable}},
     std::nullopt,
     {kNoSubcompositor},
     {kWayland, kX11}},
    {"WarningComesFirstThenTheChoice",
     {kX11, kWayland},
     UnknownWarning("bogus"),
     {{kX11, kXUnreachable}, {kWayland, kOpened}},
     kWayland,
     {UnknownWarning("bogus")},
     {kX11, kWayland}},
    {"WarningThenTheFirstReason",
     {kX11, kWayland},
     UnknownWarning("bogus"),
     {{kX11, kXUnreachable}, {kWayland, kWaylandUnreachable}},
     std::nullopt,
     {UnknownWarning("bogus"), kNoDisplay},
     {kX11, kWayland}},
    {"WarningThenWhatTheCompositorLacks",
     {kX11, kWayland},
     UnknownWarning("bogus"),
     {{kX11, kXUnreachable}, {kWayland, kWaylandLacking}},
     std::nullopt,
     {UnknownWarning("bogus"), kNoSubcompositor},
     {kX11, kWayland}},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, ChooseWindowSystemTest, testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
