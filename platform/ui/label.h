#pragma once

#include <string>

#include "platform/ui/control.h"

namespace platform {

// A line of text. With AutoSize it is as wide as the caption's advance and
// as tall as a line of its font; unless Transparent it fills its bounds with
// its colour first. On a form not yet shown the text is measured when the
// bounds are first read, which for most programs is once the form is shown:
// the fonts are then set up while the window manager maps the window.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  void Paint(TCanvas& canvas) override;
  void Loaded() override;

 protected:
  void FontChanged() override;
  void MeasureBounds() override;

 private:
  void AdjustBounds();

  std::string caption_;
  bool auto_size_ = true;
  bool transparent_ = false;
};

}  // namespace platform
