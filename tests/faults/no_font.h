#pragma once

// A fontconfig set-up that refuses every font file, the Tahoma-metric
// folder the program adds for itself included: the program finds no font
// to lay its window out with.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace faults {

class NoFontConfig {
 public:
  NoFontConfig()
      : folder_(std::filesystem::temp_directory_path() /
                ("hoverpulse-no-font-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    std::ofstream(Path()) << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>/*</glob></rejectfont></selectfont>
  <cachedir>)" << (folder_ / "cache").string()
                          << R"(</cachedir>
</fontconfig>
)";
  }
  ~NoFontConfig() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  NoFontConfig(const NoFontConfig&) = delete;
  NoFontConfig& operator=(const NoFontConfig&) = delete;

  std::string Path() const { return (folder_ / "fonts.conf").string(); }

 private:
  std::filesystem::path folder_;
};

inline constexpr char kNoFontMessage[] = "hoverpulse: Cannot open font Tahoma\n";

}  // namespace faults
