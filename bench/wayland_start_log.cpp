/*
 * Reduces a libwayland debug trace to one answer: when the first painted frame was committed, or
 * where the pointer first entered the same surface. Both functions walk the text line by line and
 * skip lines that are not protocol messages, such as a client's own output. They pass the rest to
 * Follow, which keeps what it has learned in a Trace local to the call, so the lines must be in
 * the order they were logged.
 */
#include "bench/wayland_start_log.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace appbench {
namespace {

// "[1234567.890]  -> wl_surface@3.attach(wl_buffer@12, 0, 0)": the stamp,
// whether the client sent it, the object, the message, its arguments.
const std::regex& MessageLine() {
  static const std::regex line(
      R"(^\[\s*(\d+)\.(\d+)\]\s+(?:\{[^}]*\}\s+)?(->\s+)?(\w+)[@#](\d+)\.(\w+)\((.*)\)\s*$)");
  return line;
}

// Newer libwayland writes "wl_surface#3" where older writes "wl_surface@3".
std::string WithAt(std::string object) {
  std::replace(object.begin(), object.end(), '#', '@');
  return object;
}

struct Trace {
  std::string shell_surface;  // "xdg_surface@9"
  std::string surface;        // "wl_surface@3"
  bool configured = false;
  // Cleared by each commit of the surface, so a commit with no new attach is not a painted frame.
  bool buffer_attached = false;
};

// Updates what is known; true when the line is the first painted frame.
bool Follow(Trace& trace, bool sent, const std::string& object, const std::string& message,
            const std::string& arguments) {
  static const std::regex shell_surface_of(R"(new id (xdg_surface[@#]\d+), (wl_surface[@#]\d+))");
  std::smatch match;
  // The first xdg_surface wins: once a surface is known, later windows are ignored.
  if (sent && message == "get_xdg_surface" && trace.surface.empty() &&
      std::regex_search(arguments, match, shell_surface_of)) {
    trace.shell_surface = WithAt(match[1]);
    trace.surface = WithAt(match[2]);
  } else if (!sent && object == trace.shell_surface && message == "configure") {
    trace.configured = true;
  } else if (sent && object == trace.surface && message == "attach") {
    // Attaching nil takes the content away, so the commit after it paints nothing.
    trace.buffer_attached = !arguments.starts_with("nil");
  } else if (sent && object == trace.surface && message == "commit") {
    const bool painted = trace.configured && trace.buffer_attached;
    trace.buffer_attached = false;
    return painted;
  }
  return false;
}

}  // namespace

std::optional<double> FirstPaintedMs(const std::string& trace_text, std::uint64_t exec_wall_us) {
  constexpr std::uint64_t kStampRange = std::uint64_t{1} << 32;
  Trace trace;
  std::istringstream lines(trace_text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, MessageLine()))
      continue;
    const std::string object = match[4].str() + "@" + match[5].str();
    if (!Follow(trace, match[3].matched, object, match[6], match[7]))
      continue;
    const std::uint64_t stamp_us = std::stoull(match[1]) * 1000 + std::stoull(match[2]);
    // Unsigned wrap-around keeps this right when the 32-bit stamp rolls over between exec and
    // frame: an exec at 4294967000 and a stamp of 500 give 796 us, returned as 0.796.
    const std::uint64_t since_exec = (stamp_us - exec_wall_us % kStampRange) % kStampRange;
    return static_cast<double>(since_exec) / 1000;
  }
  return std::nullopt;
}

std::optional<SurfacePoint> FirstPointerEnter(const std::string& trace_text) {
  static const std::regex enter(R"(^\d+, (wl_surface[@#]\d+), (-?[0-9.]+), (-?[0-9.]+)$)");
  Trace trace;
  std::istringstream lines(trace_text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, MessageLine()))
      continue;
    const std::string arguments = match[7];
    std::smatch point;
    // Only the surface name matters here, so the painted-frame result is dropped.
    Follow(trace, match[3].matched, match[4].str() + "@" + match[5].str(), match[6], arguments);
    if (!match[3].matched && match[4] == "wl_pointer" && match[6] == "enter" &&
        std::regex_match(arguments, point, enter) && WithAt(point[1]) == trace.surface)
      return SurfacePoint{std::stod(point[2]), std::stod(point[3])};
  }
  return std::nullopt;
}

}  // namespace appbench
