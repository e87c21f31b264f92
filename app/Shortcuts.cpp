// The keys of the view and the clipboard. None of them reaches the port:
// Shift+PageUp and Shift+PageDown move the view by a page, Shift+Home to the
// oldest kept row and Shift+End back to the live screen (the view's keys);
// Ctrl+Shift+C copies the selection, Ctrl+Shift+V and Shift+Insert paste the
// clipboard; Ctrl+Shift+B sends a break; Ctrl+Shift+F10 opens the first menu
// (the emulation's programs take Alt and F10).
#include "app/MainDlg.h"
#include "vcl/clipboard.h"

bool TMainForm::TerminalShortcut(unsigned short Key, TShiftState Shift) {
  if (FView.ScrollKey(Key, Shift)) return true;
  const TShiftState modifiers = Shift & (ssShift | ssCtrl | ssAlt);
  if (modifiers == ssShift && Key == VK_INSERT) {
    PasteText(Clipboard().AsText());
    return true;
  }
  if (modifiers == (ssShift | ssCtrl)) {
    switch (Key) {
      case 'C':
        if (FView.FSelection) Clipboard().SetAsText(FView.SelectedText());
        return true;
      case 'V':
        PasteText(Clipboard().AsText());
        return true;
      case 'B':
        LineMenu->SendBreak1Click();
        return true;
      case VK_F1 + 9:
        MainMenu1->setActiveAction(MainMenu1->actions().value(0));
        return true;
      default:
        return false;
    }
  }
  return false;
}
