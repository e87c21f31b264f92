// The mouse on the screen: the wheel moves the view.
#include "app/MainDlg.h"

namespace {

constexpr int kWheelNotch = 120;  // the toolkit's units of one notch
constexpr int kWheelRows = 3;     // rows the view moves per notch

}  // namespace

void TMainForm::ClientAreaMouseWheel(TShiftState Shift, int WheelDelta) {
  // Fine-grained wheels report parts of a notch; they add up to whole steps.
  FWheelRest += WheelDelta;
  const int notches = FWheelRest / kWheelNotch;
  FWheelRest -= notches * kWheelNotch;
  if (notches != 0) ScrollView(notches * kWheelRows);
}
