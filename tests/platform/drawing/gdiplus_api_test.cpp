// The drawing library's life cycle, statuses and storage, none of which needs
// a display.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/drawing/drawing_surface.h"
#include "platform/drawing/gdiplus_api.h"
#include "platform/drawing/gdiplus_objects.h"
#include "platform/drawing/screen_dc.h"

namespace platform {
namespace {

// Starts the library before each test and gives its token back afterwards, because calls outside a
// run are refused. Tests about starting and stopping use plain TEST and handle their own tokens.
// The flat Gdip functions report by returned status, while the TGPPen and TGPGraphics wrappers
// also keep the status of their last failure. FailingDrawTest extends this fixture with a device
// context whose surface fails on purpose, to follow a failure from the surface up through both
// layers.
class StartedLibrary : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a library that
  // did not start.
  void SetUp() override { ASSERT_EQ(GdiplusStartup(&token_, &input_, nullptr), Ok); }
  void TearDown() override { GdiplusShutdown(token_); }

  GdiplusStartupInput input_;
  // A test may shut down and start again with this member; TearDown then gives back the newer
  // token.
  ULONG_PTR token_ = 0;
};

TEST(GdiplusStartupTest, ChecksItsInput) {
  struct Case {
    const char* name;
    GdiplusStartupInput input;
    bool with_output;
    Status expected;
  };
  // Suppressing the background thread is accepted only along with an output structure, which
  // carries the hook functions, so that flag is tried both with and without one.
  const Case cases[] = {
      {.name = "defaults, no output", .input = {}, .with_output = false, .expected = Ok},
      {.name = "defaults, output", .input = {}, .with_output = true, .expected = Ok},
      {.name = "version 2",
       .input = {.GdiplusVersion = 2},
       .with_output = false,
       .expected = UnsupportedGdiplusVersion},
      {.name = "thread suppressed, no output",
       .input = {.SuppressBackgroundThread = true},
       .with_output = false,
       .expected = InvalidParameter},
      {.name = "thread suppressed, output",
       .input = {.SuppressBackgroundThread = true},
       .with_output = true,
       .expected = Ok},
  };
  for (const Case& c : cases) {
    ULONG_PTR token = 0;
    GdiplusStartupOutput output;
    EXPECT_EQ(GdiplusStartup(&token, &c.input, c.with_output ? &output : nullptr), c.expected)
        << c.name;
    // Also shows that a refused start leaves the library stopped. This relies on each earlier case
    // having given its token back.
    EXPECT_EQ(GdiplusRunning(), c.expected == Ok) << c.name;
    // The hooks are expected whenever a start with an output succeeds, whether or not the thread
    // was suppressed.
    if (c.with_output && c.expected == Ok) {
      ASSERT_NE(output.NotificationHook, nullptr) << c.name;
      ULONG_PTR hook_token = 1;
      EXPECT_EQ(output.NotificationHook(&hook_token), Ok) << c.name;
      output.NotificationUnhook(hook_token);
    }
    if (c.expected == Ok)
      GdiplusShutdown(token);
  }
  ULONG_PTR token = 0;
  EXPECT_EQ(GdiplusStartup(&token, nullptr, nullptr), InvalidParameter);
  // The input is that of the first case, which was accepted above, so the null token pointer alone
  // is the reason for the refusal.
  EXPECT_EQ(GdiplusStartup(nullptr, &cases[0].input, nullptr), InvalidParameter);
  EXPECT_FALSE(GdiplusRunning());
}

TEST(GdiplusStartupTest, RunsUntilEveryTokenIsBackAndIgnoresUnknownOnes) {
  const GdiplusStartupInput input;
  ULONG_PTR first = 0;
  ULONG_PTR second = 0;
  ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Ok);
  ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
  EXPECT_NE(first, second);
  GdiplusShutdown(first);
  // A plain count would reach zero here, with two starts against two shut-downs, although `second`
  // is still out. Tokens must therefore be matched one by one.
  GdiplusShutdown(first);
  GdiplusShutdown(second + 100);
  EXPECT_TRUE(GdiplusRunning());
  GdiplusShutdown(second);
  EXPECT_FALSE(GdiplusRunning());
}

// A pen made during a run, then every call once the run is over.
TEST(GdiplusLifecycleTest, CallsWhileStoppedFailAsNotInitialized) {
  const GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreatePen1(0xFF000000, 1, UnitWorld, &pen), Ok);
  // The pen is still undeleted, so the calls below receive a handle that was valid until now.
  GdiplusShutdown(token);

  ARGB color = 0;
  REAL width = 0;
  GpGraphics* graphics = nullptr;
  GpPen* new_pen = nullptr;
  // Some of these arguments are bad in themselves: GdipCreateFromHDC with a null context gives
  // InvalidParameter during a run. Getting GdiplusNotInitialized instead shows that the running
  // state is checked before the arguments.
  const std::pair<const char*, std::function<Status()>> calls[] = {
      {"CreatePen1", [&] { return GdipCreatePen1(0xFF000000, 1, UnitWorld, &new_pen); }},
      {"CreateFromHDC", [&] { return GdipCreateFromHDC(nullptr, &graphics); }},
      {"SetPenColor", [&] { return GdipSetPenColor(pen, 0x80000000); }},
      {"GetPenColor", [&] { return GdipGetPenColor(pen, &color); }},
      {"GetPenWidth", [&] { return GdipGetPenWidth(pen, &width); }},
      {"DrawRectangle", [&] { return GdipDrawRectangle(graphics, pen, 0, 0, 5, 5); }},
      {"DeletePen", [&] { return GdipDeletePen(pen); }},
      {"DeleteGraphics", [&] { return GdipDeleteGraphics(graphics); }},
  };
  for (const auto& [name, call] : calls)
    EXPECT_EQ(call(), GdiplusNotInitialized) << name;
  EXPECT_EQ(new_pen, nullptr);
  // GdipAlloc returns no status, so a null pointer is how it refuses.
  EXPECT_EQ(GdipAlloc(16), nullptr);

  // The shut-down took the pen back: in a later run its handle is dead.
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_EQ(GdipSetPenColor(pen, 0x80000000), InvalidParameter);
  EXPECT_EQ(GdipDeletePen(pen), InvalidParameter);
  GdiplusShutdown(token);
}

TEST_F(StartedLibrary, PenKeepsColourAndWidthAndRefusesBadArguments) {
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreatePen1(0xFF000000, 2.5f, UnitWorld, &pen), Ok);
  EXPECT_EQ(GdipSetPenColor(pen, 0x4000FF00), Ok);
  ARGB color = 0;
  REAL width = 0;
  EXPECT_EQ(GdipGetPenColor(pen, &color), Ok);
  EXPECT_EQ(GdipGetPenWidth(pen, &width), Ok);
  EXPECT_EQ(color, 0x4000FF00u);
  EXPECT_EQ(width, 2.5f);
  EXPECT_EQ(GdipDeletePen(pen), Ok);
  // A deleted handle must be recognised as no longer live and refused with a status.
  EXPECT_EQ(GdipDeletePen(pen), InvalidParameter);

  // Starts as a non-null address, so that the null check below proves that a failed creation
  // clears the result.
  GpPen* refused = reinterpret_cast<GpPen*>(&color);
  EXPECT_EQ(GdipCreatePen1(0xFF000000, -1, UnitWorld, &refused), InvalidParameter);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(GdipCreatePen1(0xFF000000, 1, static_cast<GpUnit>(42), &refused), InvalidParameter);
  EXPECT_EQ(GdipCreatePen1(0xFF000000, 1, UnitWorld, nullptr), InvalidParameter);
  EXPECT_EQ(GdipSetPenColor(nullptr, 0), InvalidParameter);
  // This address never came from GdipCreatePen1, and must be refused just as null is.
  EXPECT_EQ(GdipSetPenColor(reinterpret_cast<GpPen*>(&color), 0), InvalidParameter);
}

TEST_F(StartedLibrary, GraphicsNeedADeviceContextThatWasHandedOut) {
  GpGraphics* graphics = reinterpret_cast<GpGraphics*>(&token_);
  EXPECT_EQ(GdipCreateFromHDC(nullptr, &graphics), InvalidParameter);
  EXPECT_EQ(graphics, nullptr);
  // A non-null pointer that no call handed out as a context; GdipCreateFromHDC and ReleaseDC both
  // have to turn it down.
  ScreenDC* stranger = reinterpret_cast<ScreenDC*>(&token_);
  EXPECT_EQ(GdipCreateFromHDC(stranger, &graphics), InvalidParameter);
  EXPECT_EQ(ReleaseDC(nullptr, stranger), 0);
}

TEST_F(StartedLibrary, WrappersWithoutANativeObjectKeepFailingQuietly) {
  // A negative width is refused by the native call, and the constructor reports that through the
  // status instead of throwing.
  TGPPen pen(0xFF000000, -1);
  EXPECT_EQ(pen.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(pen.SetColor(0x80000000), InvalidParameter);
  // GetWidth returns the width itself, so a failure can only show as 0 here.
  EXPECT_EQ(pen.GetWidth(), 0);

  TGPGraphics graphics(nullptr);
  EXPECT_EQ(graphics.GetLastStatus(), InvalidParameter);
  TGPPen good_pen(0xFF000000);
  EXPECT_EQ(graphics.DrawRectangle(&good_pen, 0, 0, 5, 5), InvalidParameter);
  EXPECT_EQ(graphics.GetLastStatus(), InvalidParameter);
  // The failed draw is kept by the graphics object it was called on; the pen passed to it stays
  // Ok.
  EXPECT_EQ(good_pen.GetLastStatus(), Ok);
}

TEST_F(StartedLibrary, PenStatusIsItsCreationsUntilACallFails) {
  TGPPen* pen = new TGPPen(0xFF000000);
  EXPECT_EQ(pen->GetLastStatus(), Ok);
  EXPECT_EQ(pen->SetColor(0x80000000), Ok);
  EXPECT_EQ(pen->GetLastStatus(), Ok);
  EXPECT_EQ(pen->GetWidth(), 1.0f);

  // Stopping and starting again leaves the wrapper with a dead native pen.
  GdiplusShutdown(token_);
  EXPECT_EQ(pen->SetColor(0x40000000), GdiplusNotInitialized);
  EXPECT_EQ(pen->GetLastStatus(), GdiplusNotInitialized);
  // The restart has to come before `delete pen`, since destroying a wrapper while the library is
  // stopped is reported as an error. It also leaves a current token for TearDown.
  ASSERT_EQ(GdiplusStartup(&token_, &input_, nullptr), Ok);
  EXPECT_EQ(pen->GetColor(nullptr), InvalidParameter);
  EXPECT_EQ(pen->GetLastStatus(), InvalidParameter);
  delete pen;
}

TEST_F(StartedLibrary, WrapperStorageComesFromTheLibrary) {
  const std::size_t before = GdipAllocatedBlocks();
  TGPPen* pen = new TGPPen(0xFF000000);
  TGPGraphics* graphics = new (std::nothrow) TGPGraphics(nullptr);
  ASSERT_NE(graphics, nullptr);
  // One block for each wrapper: the native pen adds none, and the graphics object takes its
  // storage even though its creation failed.
  EXPECT_EQ(GdipAllocatedBlocks(), before + 2);
  delete pen;
  delete graphics;
  EXPECT_EQ(GdipAllocatedBlocks(), before);

  // A request for zero bytes still yields a block of its own, which has to be freed.
  void* block = GdipAlloc(0);
  EXPECT_NE(block, nullptr);
  GdipFree(block);
  GdipFree(nullptr);
  EXPECT_EQ(GdipAllocatedBlocks(), before);
}

// A surface that fails each draw its own way, counting the draws it is asked
// for.
class FailingSurface : public DrawingSurface {
 public:
  // `draws` is borrowed and must outlive the surface; the fixture passes its own counter.
  explicit FailingSurface(std::function<bool()> draw, int* draws)
      : draw_(std::move(draw)), draws_(draws) {}
  bool BlendBlocks(std::uint32_t, std::span<const PixelRect>) override {
    // Counted first, because `draw_` may throw and the attempt would then go unrecorded.
    ++*draws_;
    return draw_();
  }

 private:
  std::function<bool()> draw_;
  int* draws_;
};

// `draw` returns false or throws, and `expected` is the status the caller must see for it.
struct FailingDrawCase {
  const char* name;
  std::function<bool()> draw;
  Status expected;
};

void PrintTo(const FailingDrawCase& c, std::ostream* out) {
  *out << c.name;
}

class FailingDrawTest : public StartedLibrary, public testing::WithParamInterface<FailingDrawCase> {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    // The context takes over the surface, so the test keeps no pointer to it and reads the number
    // of draws from `draws_`.
    dc_ = CreateSurfaceDC(std::make_unique<FailingSurface>(GetParam().draw, &draws_));
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the context goes back while the library still runs.
    ReleaseDC(nullptr, dc_);
    StartedLibrary::TearDown();
  }

  HDC dc_ = nullptr;
  int draws_ = 0;
};

// Whatever goes wrong in the surface, the caller gets a status back and its
// own next step runs; the graphics object keeps drawing afterwards.
TEST_P(FailingDrawTest, FlatCallReturnsTheFailureAsItsStatus) {
  GpGraphics* graphics = nullptr;
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreateFromHDC(dc_, &graphics), Ok);
  ASSERT_EQ(GdipCreatePen1(0xFF000000, 1, UnitWorld, &pen), Ok);
  Status status = Ok;
  EXPECT_NO_THROW(status = GdipDrawRectangle(graphics, pen, 10, 10, 20, 20));
  EXPECT_EQ(status, GetParam().expected);
  EXPECT_NO_THROW(status = GdipDrawRectangle(graphics, pen, 10, 10, 20, 20));
  EXPECT_EQ(status, GetParam().expected);
  // Each rectangle reaches the surface as one BlendBlocks call, so 2 proves that the second draw
  // was really attempted and not refused because of the first failure.
  EXPECT_EQ(draws_, 2);
  EXPECT_EQ(GdipSetPenColor(pen, 0x80000000), Ok);
  EXPECT_EQ(GdipDeletePen(pen), Ok);
  EXPECT_EQ(GdipDeleteGraphics(graphics), Ok);
}

TEST_P(FailingDrawTest, WrapperReturnsAndKeepsTheFailure) {
  // Both wrappers are locals and are destroyed when the body ends, before TearDown stops the
  // library.
  TGPGraphics graphics(dc_);
  TGPPen pen(0xFF000000);
  ASSERT_EQ(graphics.GetLastStatus(), Ok);
  Status status = Ok;
  EXPECT_NO_THROW(status = graphics.DrawRectangle(&pen, 10, 10, 20, 20));
  EXPECT_EQ(status, GetParam().expected);
  EXPECT_EQ(graphics.GetLastStatus(), GetParam().expected);
  EXPECT_EQ(pen.GetLastStatus(), Ok);
  EXPECT_EQ(pen.SetColor(0x80000000), Ok);
  EXPECT_EQ(draws_, 1);
}

// Only std::bad_alloc has a status of its own. The thrown int is no std::exception, so a handler
// for that class alone would let it through. The lambdas that only throw need `-> bool`, as their
// deduced void would not fit std::function<bool()>.
const FailingDrawCase kFailingDrawCases[] = {
    {"DrawsNothing", [] { return false; }, GenericError},
    {"ThrowsAnError", []() -> bool { throw std::runtime_error("the screen went away"); },
     GenericError},
    {"RunsOutOfMemory", []() -> bool { throw std::bad_alloc(); }, OutOfMemory},
    {"ThrowsSomethingElse", []() -> bool { throw 42; }, GenericError},
};

INSTANTIATE_TEST_SUITE_P(Surfaces, FailingDrawTest, testing::ValuesIn(kFailingDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GdiplusStorageTest, NoWrapperCanBeMadeWhileTheLibraryIsStopped) {
  // Plain new throws when the library gives no storage, while the nothrow form returns null
  // without running the constructor. The `delete` frees the pen should the allocation succeed
  // after all.
  EXPECT_THROW(delete new TGPPen(0xFF000000), std::bad_alloc);
  EXPECT_EQ(new (std::nothrow) TGPPen(0xFF000000), nullptr);
  EXPECT_EQ(new (std::nothrow) TGPGraphics(nullptr), nullptr);
  EXPECT_EQ(GdipAllocatedBlocks(), 0u);
}

TEST(GdiplusStorageTest, DestroyingAWrapperAfterShutdownIsReported) {
  const GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  TGPPen* pen = new (std::nothrow) TGPPen(0xFF000000, 1.0f);
  ASSERT_NE(pen, nullptr);
  GdiplusShutdown(token);
#ifdef NDEBUG
  // A release build carries on, and the storage still goes back.
  delete pen;
  EXPECT_EQ(GdipAllocatedBlocks(), 0u);
#else
  // The death test runs the `delete` in a child process, so the pen still exists in this one. The
  // library is started again so that it can be destroyed here without the report.
  EXPECT_DEATH(delete pen, "graphics object was destroyed after GdiplusShutdown");
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  delete pen;
  GdiplusShutdown(token);
#endif
}

}  // namespace
}  // namespace platform
