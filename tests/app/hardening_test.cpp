// The real program where the desktop is not set up the way the tests' own
// desktops are.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/app/app_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::vector<Seen> kOneCycle = {Seen::kNothing, Seen::kStep1, Seen::kStep2,  Seen::kStep3,
                                     Seen::kStep4,   Seen::kStep5, Seen::kNothing};

bool StartsWith(const std::vector<Seen>& sequence, const std::vector<Seen>& prefix) {
  return sequence.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), sequence.begin());
}

// Takes a variable out of the environment the program inherits, for one test.
class WithoutEnvironment {
 public:
  explicit WithoutEnvironment(const char* name) : name_(name) {
    if (const char* value = std::getenv(name))
      saved_ = value;
    unsetenv(name);
  }
  ~WithoutEnvironment() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
  }
  WithoutEnvironment(const WithoutEnvironment&) = delete;
  WithoutEnvironment& operator=(const WithoutEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Hovers Label1 and tells whether one whole designed cycle shows, outline
// sizes included: they follow from 31 by 13 labels.
::testing::AssertionResult ShowsTheDesignedCycle(AppSession& app) {
  auto label1 = app.Observe(kLabel1);
  app.HoverNothing();
  std::this_thread::sleep_for(100ms);
  label1->TakeReference();
  app.HoverLabel(kLabel1);
  const auto runs = Record({label1.get()}, 1200ms);
  if (StartsWith(Sequence(runs[0]), kOneCycle))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Explain(runs[0]);
}

// Started from a menu, the program has no fontconfig set-up of its own: it
// finds the Tahoma-metric fonts of fonts-wine by itself.
TEST(Hardening, WithoutFontSetUpTheLabelsHaveTheDesignedSize) {
  if (!std::filesystem::exists("/usr/share/wine/fonts/tahoma.ttf"))
    GTEST_SKIP() << "fonts-wine is not installed";
  const WithoutEnvironment no_font_config("FONTCONFIG_FILE");
  AppSession app;
  EXPECT_TRUE(ShowsTheDesignedCycle(app));
}

}  // namespace
}  // namespace e2e
