// The Transfer menu: the protocols' send and receive items, "Cancel
// transfer", the panel's two transfer buttons as items, and the text log;
// each asks for its files or folder and hands them to the session.
#include "app/MainDlg.h"
#include "transfer/ZmodemSession.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void TMainForm::CreateTransferMenu() {
  Transfer1 = MainMenu1->addMenu(QStringLiteral("&Transfer"));
  struct Item {
    QAction** action;
    const char* caption;
    void (TMainForm::*handler)(TObject*);
  };
  const Item items[] = {
      {&SendXmodem1, "Send with XMODEM...", &TMainForm::SendXmodem1Click},
      {&SendYmodem1, "Send with YMODEM...", &TMainForm::SendYmodem1Click},
      {&SendZmodem1, "Send with ZMODEM...", &TMainForm::SendZmodem1Click},
      {nullptr, nullptr, nullptr},
      {&ReceiveXmodem1, "Receive with XMODEM...", &TMainForm::ReceiveXmodem1Click},
      {&ReceiveYmodem1, "Receive with YMODEM...", &TMainForm::ReceiveYmodem1Click},
      {&ReceiveZmodem1, "Receive with ZMODEM...", &TMainForm::ReceiveZmodem1Click},
      {nullptr, nullptr, nullptr},
      {&CancelTransfer1, "Cancel transfer", &TMainForm::CancelTransfer1Click},
      {nullptr, nullptr, nullptr},
      {&SendaFile1, "Send a file...", &TMainForm::SendaFileClick},
      {&ReceiveToFile1, "Receive to file...", &TMainForm::ReceFileBtnClick},
  };
  for (const Item& item : items) {
    if (item.action == nullptr) {
      Transfer1->addSeparator();
      continue;
    }
    QAction* action = Transfer1->addAction(QString::fromLatin1(item.caption));
    const auto handler = item.handler;
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(this); });
    *item.action = action;
  }
  // The enabling follows the port and the transfers; it is brought up to
  // date whenever the menu opens. Without lrzsz the transfer panel says why
  // ZMODEM is greyed.
  connect(Transfer1, &QMenu::aboutToShow, this, [this] {
    UpdateTransferItems();
    if (!TZmodemSession::Available() && FSession.FOutputOwner == ooNobody)
      StatusBar->SetPanelText(spTransfer, QStringLiteral("ZMODEM needs lrzsz"));
  });
}

void TMainForm::UpdateTransferItems() {
  if (Transfer1 == nullptr) return;
  const bool free = FSession.CanStartTransfer();
  const bool zmodem = TZmodemSession::Available();
  for (QAction* item : {SendXmodem1, SendYmodem1, ReceiveXmodem1, ReceiveYmodem1})
    item->setEnabled(free);
  for (QAction* item : {SendZmodem1, ReceiveZmodem1}) {
    item->setEnabled(free && zmodem);
    item->setToolTip(zmodem ? QString() : QStringLiteral("ZMODEM needs lrzsz"));
  }
  CancelTransfer1->setEnabled(FSession.FOutputOwner == ooTransfer);
  // The panel's buttons as items: their captions while they run.
  const QString send = SendaFile->Caption();
  SendaFile1->setText(send == QStringLiteral("Send a file") ? QStringLiteral("Send a file...")
                                                            : send);
  SendaFile1->setEnabled(SendaFile->isEnabled());
  const QString receive = ReceFileBtn->Caption();
  ReceiveToFile1->setText(receive == QStringLiteral("Receive to file")
                              ? QStringLiteral("Receive to file...")
                              : receive);
  ReceiveToFile1->setEnabled(ReceFileBtn->isEnabled());
}

void TMainForm::SendXmodem1Click(TObject* Sender) {
  SendWith(tpXmodem);
}

void TMainForm::SendYmodem1Click(TObject* Sender) {
  SendWith(tpYmodem);
}

void TMainForm::SendZmodem1Click(TObject* Sender) {
  SendWith(tpZmodem);
}

// XMODEM sends one file, YMODEM and ZMODEM as many as are chosen.
void TMainForm::SendWith(TProtocol protocol) {
  if (!FSession.CanStartTransfer() || (protocol == tpZmodem && !TZmodemSession::Available())) {
    MessageBeep(kDefaultBeep);
    return;
  }
  OpenTransferFiles.Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing |
                              (protocol == tpXmodem ? 0 : ofAllowMultiSelect);
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = OpenTransferFiles.Execute(); });
  if (chosen)
    FSession.StartSend(protocol, protocol == tpXmodem ? QStringList{OpenTransferFiles.FileName}
                                                      : OpenTransferFiles.Files);
}

// XMODEM carries no name: the user names the file. It is never replaced: a
// taken name gets a number, as for any file that arrives.
void TMainForm::ReceiveXmodem1Click(TObject* Sender) {
  if (!FSession.CanStartTransfer()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  SaveXmodemFile.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
  SaveXmodemFile.FileName =
      QDir(FSession.ReceiveFolderNow()).filePath(QFileInfo(SaveXmodemFile.FileName).fileName());
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = SaveXmodemFile.Execute(); });
  if (!chosen) return;
  const QFileInfo file(SaveXmodemFile.FileName);
  FSession.StartReceive(tpXmodem, file.absolutePath(), file.fileName());
}

void TMainForm::ReceiveYmodem1Click(TObject* Sender) {
  ReceiveIntoFolder(tpYmodem, QStringLiteral("Receive with YMODEM"));
}

void TMainForm::ReceiveZmodem1Click(TObject* Sender) {
  ReceiveIntoFolder(tpZmodem, QStringLiteral("Receive with ZMODEM"));
}

// YMODEM and ZMODEM carry the names: the user chooses the folder, starting
// at the one last chosen.
void TMainForm::ReceiveIntoFolder(TProtocol protocol, const QString& title) {
  if (!FSession.CanStartTransfer() || (protocol == tpZmodem && !TZmodemSession::Available())) {
    MessageBeep(kDefaultBeep);
    return;
  }
  ReceiveFolder1.Title = title;
  ReceiveFolder1.Folder = FSession.ReceiveFolderNow();
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = ReceiveFolder1.Execute(); });
  if (chosen) FSession.StartReceive(protocol, ReceiveFolder1.Folder);
}

void TMainForm::CancelTransfer1Click(TObject* Sender) {
  FSession.CancelTransfer();
}

// "Text log..." starts the log (an existing file is appended to or replaced,
// as the user chooses) and then reads "Stop text log".
void TMainForm::TextLog1Click(TObject* Sender) {
  if (FSession.FTextLog.Running()) {
    FSession.StopTextLog();
    return;
  }
  FView.WithoutCaret([this] {
    TextLogDialog.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
    if (!TextLogDialog.Execute()) return;
    const QByteArray path = QFile::encodeName(TextLogDialog.FileName);
    TTextLog::TLogMode mode = TTextLog::lmAppend;
    if (GetFileAttributesA(path.constData()) != INVALID_FILE_ATTRIBUTES) {
      switch (AskExistingLog(TextLogDialog.FileName)) {
        case efAppend:
          break;
        case efReplace:
          mode = TTextLog::lmOverwrite;
          break;
        case efCancel:
          return;
      }
    }
    FSession.StartTextLog(path.constData(), mode);
  });
}
