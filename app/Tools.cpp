// The everyday tools in the window: the fields below the screen, the F-key
// macros, the text log and the plot, made once the client area stands, with
// their items after a separator at the end of the Transfer menu (the plot's
// in the View menu); their keys, taken before the screen sees them
// (Ctrl+Shift+H the send-bytes line, Ctrl+Shift+F the find field,
// Ctrl+Shift+T the timestamps, Ctrl+Shift+P the plot, F1 to F12 the
// macros: a key without a macro keeps its meaning); and the bytes of the
// send-bytes line and the macros, which go out as typed keys.
#include "app/MainDlg.h"

#include <QMenu>

void TMainForm::CreateTools(QWidget* central) {
  TransferMenu->Transfer1->addSeparator();
  FieldBars = std::make_unique<TFieldBars>(*this, central);
  MacroKeys = std::make_unique<TMacroKeys>(*this);
  TextLogItem = std::make_unique<TTextLogItem>(*this);
  PlotItem = std::make_unique<TPlotItem>(*this, central);
  ScriptItem = std::make_unique<TScriptItem>(*this);
}

bool TMainForm::ToolKey(unsigned short Key, TShiftState Shift) {
  const TShiftState modifiers = Shift & (ssShift | ssCtrl | ssAlt);
  if (modifiers == (ssShift | ssCtrl) && Key == 'H') {
    FieldBars->SendBytes1Click();
    return true;
  }
  if (modifiers == (ssShift | ssCtrl) && Key == 'F') {
    FieldBars->Find1Click();
    return true;
  }
  if (modifiers == (ssShift | ssCtrl) && Key == 'T') {
    ViewMenu->Timestamps1Click();
    return true;
  }
  if (modifiers == (ssShift | ssCtrl) && Key == 'P') {
    PlotItem->Plot1Click();
    return true;
  }
  // Zoom: Ctrl with plus (Shift or not: the key of "=" and "+"), minus, 0.
  if ((modifiers & ~ssShift) == ssCtrl) {
    const int step = Key == VK_OEM_PLUS || Key == VK_ADD         ? 1
                     : Key == VK_OEM_MINUS || Key == VK_SUBTRACT ? -1
                     : Key == '0' || Key == VK_NUMPAD0           ? 0
                                                                 : 2;
    if (step != 2) {
      Zoom(step);
      return true;
    }
  }
  if (modifiers == 0 && Key >= VK_F1 && Key < VK_F1 + kMacroCount)
    return MacroKeys->MacroKey(Key - VK_F1);
  return false;
}

// As FormKeyPress does for one byte: refused while a transfer runs, shown in
// the local colour when echo is on, open port or not.
void TMainForm::SendBytesAsTyped(const QByteArray& bytes) {
  if (FSession.RefuseKeyDuringTransfer()) return;
  SendTyped(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (FEcho != 0) {
    FView.Feed(reinterpret_cast<const BYTE*>(bytes.constData()),
               static_cast<std::size_t>(bytes.size()), 0);
    FView.PaintChanges();
  }
}

TTextBytes TMainForm::TypedEncoding() const {
  return FView.Backend().Utf8() ? TTextBytes::Utf8 : TTextBytes::Cp1252;
}
