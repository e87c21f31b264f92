// The Transfer menu: the protocols' send and receive items, "Cancel
// transfer", and the button panel's two transfer buttons as items; each asks
// for its files or folder and hands them to the port session. The tools add
// their items after these (app/FieldBars.h, app/MacroKeys.h,
// app/TextLogItem.h).
#pragma once

#include "session/PortSession.h"
#include "vcl/dialogs.h"

#include <QString>

class QAction;
class QMenu;
class TMainForm;

class TTransferMenu {
 public:
  // Adds the menu to the window's menu bar.
  explicit TTransferMenu(TMainForm& form);

  QMenu* Transfer1 = nullptr;
  QAction *SendXmodem1 = nullptr, *SendYmodem1 = nullptr, *SendZmodem1 = nullptr;
  QAction *ReceiveXmodem1 = nullptr, *ReceiveYmodem1 = nullptr, *ReceiveZmodem1 = nullptr;
  QAction* CancelTransfer1 = nullptr;
  // The panel's transfer buttons as items, with their captions.
  QAction *SendaFile1 = nullptr, *ReceiveToFile1 = nullptr;
  // The files a protocol sends, the file an XMODEM receive writes, the folder
  // a YMODEM or ZMODEM receive writes into.
  TOpenDialog OpenTransferFiles;
  TSaveDialog SaveXmodemFile;
  TFolderDialog ReceiveFolder1;

  // The enabling, which follows the port and the transfers, and the
  // captions of the last two items.
  void UpdateTransferItems();
  // A send of the files the user chooses.
  void SendWith(TProtocol protocol);
  // A receive into the file (XMODEM) or the folder (YMODEM, ZMODEM) the user
  // chooses.
  void ReceiveXmodem();
  void ReceiveIntoFolder(TProtocol protocol, const QString& title);

 private:
  bool CanStart(TProtocol protocol);

  TMainForm& FForm;
};
