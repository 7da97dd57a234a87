/*
 * Asks a running sway for its window tree through swaymsg and picks the views out of the printed
 * JSON by text search, without a JSON parser. SwayTree finds the socket with SwayIpcSocket and
 * returns the raw text, which the caller hands to SwayViews. The search depends on swaymsg's
 * spacing and field order.
 */
#include "tests/support/wayland/sway_tree.h"

#include <filesystem>
#include <optional>
#include <regex>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace testsupport {
namespace {

// The rectangle of the first `"key": {...}` at or after `from`.
std::optional<WindowArea> RectAfter(const std::string& tree, std::size_t from) {
  // Skips to the first brace, then wants x, y, width and height in that order; only the positions
  // may be negative.
  static const std::regex rect(
      R"(^[^{]*\{\s*"x":\s*(-?\d+),\s*"y":\s*(-?\d+),\s*"width":\s*(\d+),\s*"height":\s*(\d+))");
  std::smatch match;
  // The whole rectangle has to fit in these 200 characters, which also bound the regex's work.
  const std::string rest = tree.substr(from, 200);
  if (!std::regex_search(rest, match, rect))
    return std::nullopt;
  return WindowArea{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]),
                    std::stoi(match[4])};
}

// The string of the `"key": "..."` at `at`; empty where it is null.
std::string StringAt(const std::string& tree, const std::string& key, std::size_t at) {
  // The pattern includes the opening quote, so `"name": null` does not match and yields an empty
  // string.
  const std::string field = "\"" + key + "\": \"";
  if (tree.compare(at, field.size(), field) != 0)
    return {};
  const std::size_t start = at + field.size();
  return tree.substr(start, tree.find('"', start) - start);
}

}  // namespace

std::string SwayIpcSocket(const std::string& runtime_dir) {
  // A folder that cannot be read gives an empty loop, and so ends in the throw below.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_dir, ignored)) {
    if (entry.path().filename().string().starts_with("sway-ipc.") && entry.is_socket(ignored))
      return entry.path().string();
  }
  throw std::runtime_error("sway made no IPC socket in " + runtime_dir);
}

std::string SwayTree(const std::string& runtime_dir) {
  ChildProcess swaymsg({"swaymsg", "-s", SwayIpcSocket(runtime_dir), "-t", "get_tree"});
  const auto status = swaymsg.Wait(kExitBound);
  if (!status || !status->exited || status->code != 0)
    throw std::runtime_error("swaymsg could not read the tree: " + swaymsg.Stderr());
  return swaymsg.Stdout();
}

// sway gives each view's fields before its children's and a view has no
// children: the nearest name, rect and window_rect before a view's app_id
// are its own.
std::vector<SwayView> SwayViews(const std::string& tree) {
  std::vector<SwayView> views;
  const std::string field = "\"app_id\": ";
  for (std::size_t at = tree.find(field); at != std::string::npos; at = tree.find(field, at + 1)) {
    const std::size_t name = tree.rfind("\"name\": ", at);
    // The opening quote keeps this from matching inside "window_rect".
    const std::size_t outer = tree.rfind("\"rect\":", at);
    const std::size_t inner = tree.rfind("\"window_rect\":", at);
    if (name == std::string::npos || outer == std::string::npos || inner == std::string::npos)
      continue;
    const auto container = RectAfter(tree, outer);
    const auto window_rect = RectAfter(tree, inner);
    if (!container || !window_rect)
      continue;
    // window_rect is relative to its container: a container at (10,20) with a window_rect at (2,3)
    // puts the content at (12,23).
    views.push_back({StringAt(tree, "name", name),
                     StringAt(tree, "app_id", at),
                     {container->x + window_rect->x, container->y + window_rect->y,
                      window_rect->width, window_rect->height},
                     *container,
                     *window_rect});
  }
  return views;
}

}  // namespace testsupport
