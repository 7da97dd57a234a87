// The views read from sway's tree, as swaymsg prints it: each view's own
// title, app_id and rectangles, never a neighbour's or a parent's.

#include "tests/support/wayland/sway_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// gtest finds PrintTo by argument type, and that lookup does not see into an unnamed namespace
// nested in the type's own, so this one stays outside it.
static void PrintTo(const WindowArea& area, std::ostream* out) {
  *out << area.x << "," << area.y << " " << area.width << "x" << area.height;
}

namespace {

// Each rectangle ends in a comma, so another member has to follow it in the object being built.
std::string Rect(const std::string& key, const WindowArea& area) {
  return "\"" + key + "\": {\n  \"x\": " + std::to_string(area.x) +
         ",\n  \"y\": " + std::to_string(area.y) + ",\n  \"width\": " + std::to_string(area.width) +
         ",\n  \"height\": " + std::to_string(area.height) + "\n},\n";
}

// The text "null" comes out as a bare JSON null; anything else is quoted without escaping, so it
// must hold no quotes or backslashes.
std::string Quoted(const std::string& text) {
  return text == "null" ? text : "\"" + text + "\"";
}

// A view with its fields in sway's order: rectangles, then name, then
// app_id after its empty children.
std::string View(const std::string& name, const std::string& app_id, const WindowArea& rect,
                 const WindowArea& window_rect) {
  // The extra rectangles differ from `rect`, so mistaking one for it shows: a `rect` of 297,264
  // 206x74 gets a `deco_rect` of 297,239 206x25.
  return "{\n\"type\": \"floating_con\",\n" + Rect("rect", rect) +
         Rect("deco_rect", {rect.x, rect.y - 25, rect.width, 25}) +
         Rect("window_rect", window_rect) + Rect("geometry", {0, 0, 1, 1}) +
         "\"name\": " + Quoted(name) +
         ",\n\"window\": null,\n\"nodes\": [\n],\n\"floating_nodes\": [\n],\n\"pid\": 7,\n"
         "\"app_id\": " +
         Quoted(app_id) + ",\n\"visible\": true\n}";
}

// A workspace on an output, its floating views given.
std::string Tree(const std::vector<std::string>& views) {
  std::string floating;
  // Commas go only between views, so an empty list leaves `floating_nodes` an empty array.
  for (const auto& view : views)
    floating += (floating.empty() ? "" : ",\n") + view;
  // Root, output and workspace carry names and rectangles of their own, which must turn up neither
  // as views nor in a view's fields.
  return "{\n\"type\": \"root\",\n" + Rect("rect", {0, 0, 800, 600}) + Rect("window_rect", {}) +
         "\"name\": \"root\",\n\"nodes\": [\n{\n\"type\": \"output\",\n" +
         Rect("rect", {0, 0, 800, 600}) + Rect("window_rect", {}) +
         "\"name\": \"HEADLESS-1\",\n\"nodes\": [\n{\n\"type\": \"workspace\",\n" +
         Rect("rect", {0, 0, 800, 600}) + Rect("window_rect", {}) +
         "\"name\": \"1\",\n\"nodes\": [\n],\n\"floating_nodes\": [\n" + floating +
         "\n]\n}\n]\n}\n]\n}\n";
}

struct TreeCase {
  const char* name;
  std::string tree;
  std::vector<SwayView> views;
};

void PrintTo(const TreeCase& row, std::ostream* out) {
  *out << row.name;
}

// The expected content is the container's corner moved by the `window_rect` offset, with the
// `window_rect` size: 297,264 and 2,0 202x72 give 299,264 202x72. A null name or app_id is
// expected as an empty string, and views are expected in the tree's order.
const TreeCase kTrees[] = {
    {"NoViews", Tree({}), {}},
    {"OneFramedView",
     Tree({View("Form1", "hoverpulse", {297, 264, 206, 74}, {2, 0, 202, 72})}),
     {{"Form1", "hoverpulse", {299, 264, 202, 72}, {297, 264, 206, 74}, {2, 0, 202, 72}}}},
    {"NullsTakeNothingFromTheNextView",
     Tree({View("null", "null", {-10, -20, 300, 150}, {0, 0, 300, 150}),
           View("Form1", "hoverpulse", {5, 6, 7, 8}, {1, 2, 3, 4})}),
     {{"", "", {-10, -20, 300, 150}, {-10, -20, 300, 150}, {0, 0, 300, 150}},
      {"Form1", "hoverpulse", {6, 8, 3, 4}, {5, 6, 7, 8}, {1, 2, 3, 4}}}},
    {"TwoViewsEachWithItsOwn",
     Tree({View("Form1", "hoverpulse", {100, 100, 206, 74}, {2, 0, 202, 72}),
           View("Hoverpulse", "other", {400, 300, 250, 120}, {0, 0, 250, 120})}),
     {{"Form1", "hoverpulse", {102, 100, 202, 72}, {100, 100, 206, 74}, {2, 0, 202, 72}},
      {"Hoverpulse", "other", {400, 300, 250, 120}, {400, 300, 250, 120}, {0, 0, 250, 120}}}},
};

class TreeOfViewsTest : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeOfViewsTest, EachViewHasItsOwnFields) {
  const TreeCase& row = GetParam();
  const auto views = SwayViews(row.tree);
  // A fatal check, because the loop below indexes both lists by the same count; the tree is
  // printed when it fails.
  ASSERT_EQ(views.size(), row.views.size()) << row.tree;
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE("view " + std::to_string(i));
    const SwayView& seen = views[i];
    const SwayView& wanted = row.views[i];
    EXPECT_EQ(seen.title, wanted.title);
    EXPECT_EQ(seen.app_id, wanted.app_id);
    EXPECT_EQ(seen.content, wanted.content);
    EXPECT_EQ(seen.container, wanted.container);
    EXPECT_EQ(seen.window_rect, wanted.window_rect);
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, TreeOfViewsTest, testing::ValuesIn(kTrees),
                         [](const testing::TestParamInfo<TreeCase>& info) {
                           // gtest accepts only letters, digits and underscores here, and each
                           // row's name must be unique.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace testsupport
