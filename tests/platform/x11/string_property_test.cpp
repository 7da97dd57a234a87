/*
 * Stores a property on the root window of a private X server and checks what
 * platform::ReadStringProperty gives when asked for a STRING. The cases vary the type, format and
 * length, and one stores nothing. Writing and reading share one connection, whose requests the
 * server handles in order, so no sync is needed between them.
 */
#include <gtest/gtest.h>

#include "platform/x11/wm_properties.h"

#include <X11/Xatom.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/x_session.h"

namespace coretest {
namespace {

struct StringPropertyCase {
  const char* name;
  const char* stored_type;  // the property's type as set, or null for none set
  int stored_format;
  // At format 32 the length is divided by 4 to get the item count, so 8 bytes are stored as 2
  // items.
  std::string stored;
  std::optional<std::string> read;  // as read back asking for a STRING
};

std::ostream& operator<<(std::ostream& out, const StringPropertyCase& c) {
  return out << c.name;
}

// Puts a letter at every 64th byte, so that a piece lost or put in the wrong place changes the
// text: byte 0 is 'a', byte 64 is 'b', and after 26 * 64 = 1664 bytes the letters start again.
std::string Filler(std::size_t size) {
  std::string text(size, 'x');
  for (std::size_t i = 0; i < size; i += 64)
    text[i] = static_cast<char>('a' + (i / 64) % 26);
  return text;
}

const std::string kLong = Filler(300'000);
// 4096 bytes over the cap; its case expects exactly the first kMaxStringPropertyBytes back.
const std::string kTooLong = Filler(platform::kMaxStringPropertyBytes + 4096);

class StringPropertyTest : public ::testing::TestWithParam<StringPropertyCase> {
 protected:
  // Needs a stored_type that is not null, which the test checks before the call.
  void Store(const StringPropertyCase& c) {
    const Atom type = XInternAtom(Test(), c.stored_type, False);
    if (c.stored_format == 8) {
      // The size is passed on its own, so a NUL inside the text is stored like any other byte.
      XChangeProperty(Test(), session_.Root(), Property(), type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c.stored.data()),
                      static_cast<int>(c.stored.size()));
      return;
    }
    // Xlib takes format-32 items as longs.
    std::vector<long> items(c.stored.size() / 4);
    std::memcpy(items.data(), c.stored.data(), items.size() * 4);
    XChangeProperty(Test(), session_.Root(), Property(), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
  }
  Display* Test() const { return session_.Connection(); }
  Atom Property() const { return XInternAtom(Test(), "HOVERPULSE_TEST_TEXT", False); }

  testsupport::XSession session_{{.window_manager = false}};
};

TEST_P(StringPropertyTest, ReadsTheBytesOfAStringPropertyOnly) {
  const StringPropertyCase& c = GetParam();
  if (c.stored_type != nullptr)
    Store(c);
  const std::optional<std::string> read =
      platform::ReadStringProperty(Test(), session_.Root(), Property(), XA_STRING);
  // Keeps a missing property (no value) apart from an empty one (a value of length 0), and guards
  // the dereferences below.
  ASSERT_EQ(read.has_value(), c.read.has_value());
  if (c.read.has_value()) {
    EXPECT_EQ(read->size(), c.read->size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, and the
    // long ones have 300,000 bytes or more.
    EXPECT_TRUE(*read == *c.read) << "the bytes read differ from those stored";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stored, StringPropertyTest,
    ::testing::Values(
        StringPropertyCase{"Missing", nullptr, 8, "", std::nullopt},
        StringPropertyCase{"Text", "STRING", 8, "Xft.dpi:\t144\n", "Xft.dpi:\t144\n"},
        StringPropertyCase{"Empty", "STRING", 8, "", ""},
        StringPropertyCase{"ANulInside", "STRING", 8, std::string("a\0b", 3),
                           std::string("a\0b", 3)},
        StringPropertyCase{"LongerThanAFewPages", "STRING", 8, kLong, kLong},
        StringPropertyCase{"LongerThanTheCap", "STRING", 8, kTooLong,
                           kTooLong.substr(0, platform::kMaxStringPropertyBytes)},
        StringPropertyCase{"OfAnotherType", "UTF8_STRING", 8, "Xft.dpi:\t144\n", std::nullopt},
        StringPropertyCase{"OfAnotherFormat", "STRING", 32, std::string(8, 'x'), std::nullopt}),
    [](const ::testing::TestParamInfo<StringPropertyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace coretest
