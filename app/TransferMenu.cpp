#include "app/TransferMenu.h"

#include "app/MainDlg.h"
#include "app/MenuItems.h"
#include "transfer/ZmodemSession.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

TTransferMenu::TTransferMenu(TMainForm& form) : FForm(form) {
  Transfer1 = FForm.MainMenu1->addMenu(QStringLiteral("&Transfer"));
  SendXmodem1 =
      AddItem(Transfer1, QStringLiteral("Send with XMODEM..."), [this] { SendWith(tpXmodem); });
  SendYmodem1 =
      AddItem(Transfer1, QStringLiteral("Send with YMODEM..."), [this] { SendWith(tpYmodem); });
  SendZmodem1 =
      AddItem(Transfer1, QStringLiteral("Send with ZMODEM..."), [this] { SendWith(tpZmodem); });
  Transfer1->addSeparator();
  ReceiveXmodem1 =
      AddItem(Transfer1, QStringLiteral("Receive with XMODEM..."), [this] { ReceiveXmodem(); });
  ReceiveYmodem1 = AddItem(Transfer1, QStringLiteral("Receive with YMODEM..."), [this] {
    ReceiveIntoFolder(tpYmodem, QStringLiteral("Receive with YMODEM"));
  });
  ReceiveZmodem1 = AddItem(Transfer1, QStringLiteral("Receive with ZMODEM..."), [this] {
    ReceiveIntoFolder(tpZmodem, QStringLiteral("Receive with ZMODEM"));
  });
  Transfer1->addSeparator();
  CancelTransfer1 = AddItem(Transfer1, QStringLiteral("Cancel transfer"),
                            [this] { FForm.FSession.CancelTransfer(); });
  Transfer1->addSeparator();
  SendaFile1 = AddItem(Transfer1, QStringLiteral("Send a file..."),
                       [this] { FForm.SendaFileClick(&FForm); });
  ReceiveToFile1 = AddItem(Transfer1, QStringLiteral("Receive to file..."),
                           [this] { FForm.ReceFileBtnClick(&FForm); });
  // The enabling is brought up to date whenever the menu opens. Without
  // lrzsz the transfer panel says why ZMODEM is greyed.
  QObject::connect(Transfer1, &QMenu::aboutToShow, Transfer1, [this] {
    UpdateTransferItems();
    if (!TZmodemSession::Available() && FForm.FSession.FOutputOwner == ooNobody)
      FForm.StatusBar->SetPanelText(spTransfer, QStringLiteral("ZMODEM needs lrzsz"));
  });
}

void TTransferMenu::UpdateTransferItems() {
  const bool free = FForm.FSession.CanStartTransfer();
  const bool zmodem = TZmodemSession::Available();
  for (QAction* item : {SendXmodem1, SendYmodem1, ReceiveXmodem1, ReceiveYmodem1})
    item->setEnabled(free);
  for (QAction* item : {SendZmodem1, ReceiveZmodem1}) {
    item->setEnabled(free && zmodem);
    item->setToolTip(zmodem ? QString() : QStringLiteral("ZMODEM needs lrzsz"));
  }
  CancelTransfer1->setEnabled(FForm.FSession.FOutputOwner == ooTransfer);
  // The panel's buttons as items: their captions while they run.
  const QString send = FForm.SendaFile->Caption();
  SendaFile1->setText(send == QStringLiteral("Send a file") ? QStringLiteral("Send a file...")
                                                            : send);
  SendaFile1->setEnabled(FForm.SendaFile->isEnabled());
  const QString receive = FForm.ReceFileBtn->Caption();
  ReceiveToFile1->setText(receive == QStringLiteral("Receive to file")
                              ? QStringLiteral("Receive to file...")
                              : receive);
  ReceiveToFile1->setEnabled(FForm.ReceFileBtn->isEnabled());
}

// A transfer starts only on an open port whose output is free; ZMODEM only
// with lrzsz. A refused one beeps.
bool TTransferMenu::CanStart(TProtocol protocol) {
  if (FForm.FSession.CanStartTransfer() && (protocol != tpZmodem || TZmodemSession::Available()))
    return true;
  MessageBeep(kDefaultBeep);
  return false;
}

// XMODEM sends one file, YMODEM and ZMODEM as many as are chosen.
void TTransferMenu::SendWith(TProtocol protocol) {
  TPortSession& session = FForm.FSession;
  if (!CanStart(protocol)) return;
  OpenTransferFiles.Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing |
                              (protocol == tpXmodem ? 0 : ofAllowMultiSelect);
  bool chosen = false;
  FForm.FView.WithoutCaret([&] { chosen = OpenTransferFiles.Execute(); });
  if (chosen)
    session.StartSend(protocol, protocol == tpXmodem ? QStringList{OpenTransferFiles.FileName}
                                                     : OpenTransferFiles.Files);
}

// XMODEM carries no name: the user names the file. It is never replaced: a
// taken name gets a number, as for any file that arrives.
void TTransferMenu::ReceiveXmodem() {
  TPortSession& session = FForm.FSession;
  if (!CanStart(tpXmodem)) return;
  SaveXmodemFile.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
  SaveXmodemFile.FileName =
      QDir(session.ReceiveFolderNow()).filePath(QFileInfo(SaveXmodemFile.FileName).fileName());
  bool chosen = false;
  FForm.FView.WithoutCaret([&] { chosen = SaveXmodemFile.Execute(); });
  if (!chosen) return;
  const QFileInfo file(SaveXmodemFile.FileName);
  session.StartReceive(tpXmodem, file.absolutePath(), file.fileName());
}

// YMODEM and ZMODEM carry the names: the user chooses the folder, starting
// at the one last chosen.
void TTransferMenu::ReceiveIntoFolder(TProtocol protocol, const QString& title) {
  TPortSession& session = FForm.FSession;
  if (!CanStart(protocol)) return;
  ReceiveFolder1.Title = title;
  ReceiveFolder1.Folder = session.ReceiveFolderNow();
  bool chosen = false;
  FForm.FView.WithoutCaret([&] { chosen = ReceiveFolder1.Execute(); });
  if (chosen) session.StartReceive(protocol, ReceiveFolder1.Folder);
}
