/*
 * Starts and stops the session's text log from one menu item: a click stops a running log,
 * otherwise it asks for a file and a mode. The click does not set the caption itself; Update does,
 * which TMainForm::ShowRunning calls for rnTextLog.
 */
#include "app/TextLogItem.h"

#include "app/MainDlg.h"
#include "app/MenuItems.h"

#include <QAction>
#include <QFile>

TTextLogItem::TTextLogItem(TMainForm& form) : FForm(form) {
  TextLog1 = AddItem(FForm.TransferMenu->Transfer1, QStringLiteral("Text log..."),
                     [this] { TextLog1Click(); });
}

void TTextLogItem::TextLog1Click() {
  TPortSession& session = FForm.FSession;
  if (session.FTextLog.Running()) {
    session.StopTextLog();
    return;
  }
  FForm.FView.WithoutCaret([&] {
    TextLogDialog.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
    if (!TextLogDialog.Execute()) return;
    const QByteArray path = QFile::encodeName(TextLogDialog.FileName);
    // Append also serves a path that does not exist yet; only efReplace changes it.
    TTextLog::TLogMode mode = TTextLog::lmAppend;
    if (GetFileAttributesA(path.constData()) != INVALID_FILE_ATTRIBUTES) {
      switch (AskExistingLog(TextLogDialog.FileName)) {
        case efAppend:
          break;
        case efReplace:
          mode = TTextLog::lmOverwrite;
          break;
        case efCancel:
          // Leaves the lambda before StartTextLog, so no log starts.
          return;
      }
    }
    session.StartTextLog(path.constData(), mode);
  });
}

void TTextLogItem::Update() {
  TextLog1->setText(FForm.FSession.FTextLog.Running() ? QStringLiteral("Stop text log")
                                                      : QStringLiteral("Text log..."));
}
