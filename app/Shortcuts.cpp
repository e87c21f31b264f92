// The keys of the view and the clipboard. None of them reaches the port:
// Shift+PageUp and Shift+PageDown move the view by a page, Shift+Home to the
// oldest kept row and Shift+End back to the live screen; Ctrl+Shift+C copies
// the selection, Ctrl+Shift+V and Shift+Insert paste the clipboard;
// Ctrl+Shift+B sends a break.
#include "app/MainDlg.h"
#include "vcl/clipboard.h"

bool TMainForm::TerminalShortcut(unsigned short Key, TShiftState Shift) {
  const TShiftState modifiers = Shift & (ssShift | ssCtrl | ssAlt);
  if (modifiers == ssShift) {
    switch (Key) {
      case VK_PRIOR:
        ScrollView(FLines);
        return true;
      case VK_NEXT:
        ScrollView(-FLines);
        return true;
      case VK_HOME:
        ScrollViewTo(FScrollback.Count());
        return true;
      case VK_END:
        ScrollViewTo(0);
        return true;
      case VK_INSERT:
        PasteText(Clipboard().AsText());
        return true;
      default:
        return false;
    }
  }
  if (modifiers == (ssShift | ssCtrl)) {
    switch (Key) {
      case 'C':
        CopyClick();
        return true;
      case 'V':
        PasteText(Clipboard().AsText());
        return true;
      case 'B':
        SendBreak1Click(this);
        return true;
      default:
        return false;
    }
  }
  return false;
}

void TMainForm::CopyClick() {
  if (FSelection) Clipboard().SetAsText(SelectedText());
}
