/*
 * Declares the form with its two label and timer pairs, their event handlers, and the global
 * drawing objects both pairs share.
 */
#pragma once

#include "platform/core/timer.h"
#include "platform/drawing/gdiplus_objects.h"
#include "platform/forms/form_class.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"

class TForm1 : public platform::TForm {
 public:
  using platform::TForm::TForm;

  /* The handlers dereference these four pointers unchecked, so they must be set before the first
     event arrives. */
  platform::TLabel* Label1 = nullptr;
  platform::TTimer* Timer1 = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TTimer* Timer2 = nullptr;

  void Label1MouseEnter(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  void FormCreate(platform::TObject* Sender);
  void Label1MouseLeave(platform::TObject* Sender);
  void FormDestroy(platform::TObject* Sender);
  void Timer2Timer(platform::TObject* Sender);
  void Label2MouseEnter(platform::TObject* Sender);
  void Label2MouseLeave(platform::TObject* Sender);
};

/* Has to be visible before any code uses FormClass<TForm1>, or the primary template would be
   instantiated instead. */
template <>
struct platform::FormClass<TForm1> {
  static const platform::FormClassInfo<TForm1>& Info();
};

extern TForm1* Form1;
extern platform::TGPGraphics* ScreenGraphics;
extern platform::TGPPen* PulsePen;
