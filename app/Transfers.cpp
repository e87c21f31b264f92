// The transfers in the window: the commands that start and stop a send, a
// capture and a paste (dialogs first, then the session), and the captions of
// what runs on the port.
#include "app/MainDlg.h"
#include "app/TextLogItem.h"
#include "app/TransferMenu.h"

#include <QAction>

// The command stops what owns the port's output: a send, or a paste (the
// command then reads "Stop paste"); only with the output free does it ask for
// a file to send.
void TMainForm::SendaFileClick(TObject* Sender) {
  switch (FSession.FOutputOwner) {
    case ooSendFile:
      StopSending();
      return;
    case ooPaste:
      FSession.StopPaste();
      return;
    case ooTransfer:
      MessageBeep(kDefaultBeep);
      return;
    case ooNobody:
      break;
  }
  FView.WithoutCaret([this] {
    if (!OpenDialog1.Execute()) return;
    const QByteArray path = OpenDialog1.FileName.toLocal8Bit();
    if (!FSession.OpenSendFile(path.constData())) {
      MessageBeep(kDefaultBeep);
      StatusBar->SetPanelText(spTransfer, QStringLiteral("Error"));
    }
  });
}

void TMainForm::StopSending() {
  FSession.StopSending();
}

std::uint16_t TMainForm::SendChunkSize() {
  return FSession.SendChunkSize();
}

void TMainForm::ReceFileBtnClick(TObject* Sender) {
  if (FCaptureFile != INVALID_HANDLE_VALUE) {
    StopCapture();
    return;
  }
  FView.WithoutCaret([this] {
    // An existing file is asked about after the dialog: appending to it is
    // as likely a wish as replacing it.
    OpenReceFile.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;
    if (!OpenReceFile.Execute()) return;
    const QByteArray path = OpenReceFile.FileName.toLocal8Bit();
    TExistingFile existing = efReplace;
    if (GetFileAttributesA(path.constData()) != INVALID_FILE_ATTRIBUTES)
      existing = AskExistingFile(OpenReceFile.FileName);
    if (existing == efCancel) return;
    FSession.OpenCaptureFile(path.constData(), existing == efAppend);
  });
}

void TMainForm::StopCapture() {
  FSession.StopCapture();
}

// Text goes out as typed (the view makes its bytes), with the view back on
// the live screen; a paste while a file is being sent, or with the port
// closed, only beeps.
void TMainForm::PasteText(const QString& text) {
  const std::string bytes = FView.PasteBytes(text, EnterBytes(FSession.FEnter));
  if (bytes.empty()) return;
  if (!FSession.CanPaste()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  FView.ScrollViewTo(0);
  FSession.Paste(bytes);
}

// The send controls read "Stop [name]" while a file is sent and "Stop paste"
// while a paste shows, and as they were after either; the capture's button
// "Stop receiving: name"; the text log's item "Stop text log".
void TMainForm::ShowRunning(TRunning what) {
  switch (what) {
    case rnSend:
    case rnPaste: {
      // A send and a paste never run together.
      QString stop;
      if (FSendFile != INVALID_HANDLE_VALUE)
        stop = QStringLiteral("Stop [") + FSession.FSendName + QLatin1Char(']');
      else if (FSession.FPasteShown)
        stop = QStringLiteral("Stop paste");
      SendaFile->SetFontColor(stop.isEmpty() ? clBlack : clYellow);
      SendaFile->SetCaption(stop.isEmpty() ? QStringLiteral("Send a file") : stop);
      Send1->setText(stop.isEmpty() ? QString::fromLatin1(kSendItemCaption) : stop);
      break;
    }
    case rnCapture:
      if (FCaptureFile != INVALID_HANDLE_VALUE) {
        ReceFileBtn->SetFontColor(clYellow);
        ReceFileBtn->SetCaption(QStringLiteral("Stop receiving: ") + FSession.FCaptureName);
      } else {
        ReceFileBtn->SetFontColor(clBlack);
        ReceFileBtn->SetCaption(QStringLiteral("Receive to file"));
        ReceFileBtn->Repaint();
      }
      break;
    case rnTextLog:
      TextLogItem->Update();
      break;
    case rnTransfer:
      TransferMenu->UpdateTransferItems();
      break;
  }
}
