/*
 * Lists the names of the screen's RandR outputs by writing the extension's requests through Xlib's
 * internal calls. RandrOutputNames finds the extension's opcode, checks its version, fetches the
 * output ids and then asks for each output's name. Each step holds a RequestLock across one
 * request and its whole reply, since every byte of a reply must be taken off the connection before
 * the next can be read.
 */
#include "platform/x11/randr_outputs.h"

#include <X11/Xlibint.h>
#include <X11/extensions/randrproto.h>

#include <cstddef>
#include <cstring>
#include <optional>

#include "platform/x11/request_lock.h"

namespace platform {
namespace {

// Far more than any screen's resources or any output's description take.
constexpr unsigned long kMaxReplyWords = 1 << 16;

// _XGetRequest puts its type argument in reqType, which is then overwritten with the extension's
// major opcode; the minor one belongs in the second byte. The result points into Xlib's output
// buffer, so its fields must be filled in before another request is started.
template <typename Request>
Request* NewRequest(Display* display, int opcode, int minor, std::size_t size) {
  auto* request = static_cast<Request*>(_XGetRequest(display, static_cast<CARD8>(minor), size));
  request->reqType = static_cast<CARD8>(opcode);
  request->randrReqType = static_cast<CARD8>(minor);
  return request;
}

// The words of a reply past its fixed part; nullopt (and the words skipped)
// when there are more than any answer to these requests holds.
std::optional<std::vector<unsigned char>> ReadRest(Display* display, unsigned long words) {
  if (words > kMaxReplyWords) {
    // Left unread, these words would be taken for the start of the next reply.
    _XEatDataWords(display, words);
    return std::nullopt;
  }
  std::vector<unsigned char> rest(words * 4);
  if (!rest.empty())
    _XRead(display, reinterpret_cast<char*>(rest.data()), static_cast<long>(rest.size()));
  return rest;
}

// The index counts 4-byte words and must be within the data; callers check that first. The copy
// avoids reading a CARD32 through a byte pointer, and no swap is needed because the server answers
// in the client's byte order.
CARD32 WordAt(const std::vector<unsigned char>& data, std::size_t index) {
  CARD32 word = 0;
  std::memcpy(&word, data.data() + index * 4, sizeof word);
  return word;
}

// GetScreenResourcesCurrent came with version 1.3, so 1.2 is refused while 1.6 and 2.0 pass.
bool HasResourcesCurrent(Display* display, int opcode) {
  const RequestLock lock(display);
  auto* request =
      NewRequest<xRRQueryVersionReq>(display, opcode, X_RRQueryVersion, sz_xRRQueryVersionReq);
  request->majorVersion = 1;
  request->minorVersion = 3;
  xRRQueryVersionReply reply{};
  if (_XReply(display, reinterpret_cast<xReply*>(&reply),
              (sz_xRRQueryVersionReply - sz_xReply) >> 2, xTrue) == 0)
    return false;
  return reply.majorVersion > 1 || (reply.majorVersion == 1 && reply.minorVersion >= 3);
}

struct Outputs {
  CARD32 config_timestamp = 0;
  std::vector<CARD32> ids;
};

std::optional<Outputs> ScreenOutputs(Display* display, int opcode, ::Window root) {
  const RequestLock lock(display);
  auto* request = NewRequest<xRRGetScreenResourcesCurrentReq>(
      display, opcode, X_RRGetScreenResourcesCurrent, sz_xRRGetScreenResourcesCurrentReq);
  request->window = static_cast<CARD32>(root);
  xRRGetScreenResourcesCurrentReply reply{};
  // xFalse leaves the variable part on the connection for ReadRest.
  if (_XReply(display, reinterpret_cast<xReply*>(&reply), 0, xFalse) == 0)
    return std::nullopt;
  const auto rest = ReadRest(display, reply.length);
  if (!rest || rest->size() / 4 < std::size_t{reply.nCrtcs} + reply.nOutputs)
    return std::nullopt;
  Outputs outputs{reply.configTimestamp, {}};
  // The CRTC ids come before the output ids: with 4 CRTCs and 3 outputs, the outputs are words 4
  // to 6.
  for (std::size_t i = 0; i < reply.nOutputs; ++i)
    outputs.ids.push_back(WordAt(*rest, reply.nCrtcs + i));
  return outputs;
}

std::optional<std::string> OutputName(Display* display, int opcode, CARD32 output,
                                      CARD32 config_timestamp) {
  const RequestLock lock(display);
  auto* request =
      NewRequest<xRRGetOutputInfoReq>(display, opcode, X_RRGetOutputInfo, sz_xRRGetOutputInfoReq);
  request->output = output;
  request->configTimestamp = config_timestamp;
  // This reply's fixed part is 36 bytes against the usual 32, so one word counted in its length is
  // already read with it and is taken off before ReadRest.
  constexpr unsigned long kFixedExtra = (sz_xRRGetOutputInfoReply - sz_xReply) >> 2;
  xRRGetOutputInfoReply reply{};
  if (_XReply(display, reinterpret_cast<xReply*>(&reply), kFixedExtra, xFalse) == 0)
    return std::nullopt;
  const auto rest = ReadRest(display, reply.length - kFixedExtra);
  // The name follows three lists of 4-byte ids: 2 CRTCs, 3 modes and 1 clone put it at byte 24. It
  // has no terminator, so its length comes from the reply.
  const std::size_t name_at = (std::size_t{reply.nCrtcs} + reply.nModes + reply.nClones) * 4;
  if (!rest || name_at + reply.nameLength > rest->size())
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(rest->data()) + name_at, reply.nameLength);
}

}  // namespace

// Empty when the extension is absent, too old or gives no list. An output whose query fails is
// left out, so a name's position need not match its output's. Connection status is not checked.
std::vector<std::string> RandrOutputNames(Display* display, ::Window root) {
  int opcode = 0;
  int event_base = 0;
  int error_base = 0;
  if (!XQueryExtension(display, "RANDR", &opcode, &event_base, &error_base) ||
      !HasResourcesCurrent(display, opcode))
    return {};
  const auto outputs = ScreenOutputs(display, opcode, root);
  if (!outputs)
    return {};
  std::vector<std::string> names;
  for (const CARD32 output : outputs->ids) {
    if (auto name = OutputName(display, opcode, output, outputs->config_timestamp))
      names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace platform
