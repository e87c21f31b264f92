// The transfer protocols in the window: the Transfer menu, a session taking
// the port (its output through the paced writer, each received block in place
// of the screen), its progress and result in the transfer panel, the keys
// refused while it runs, and a ZMODEM receive started by the device.
#include "app/MainDlg.h"
#include "transfer/PacedWriter.h"
#include "transfer/XYModemReceive.h"
#include "transfer/XYModemSend.h"
#include "transfer/ZmodemSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// How often the progress text is renewed, and how long a notice stands in
// its place.
constexpr DWORD kProgressEveryMs = 250;
constexpr DWORD kNoticeMs = 2000;

// The most a step hands the port; the output queue's room is the real bound.
constexpr DWORD kTransferStepLimit = 32768;

// ShowTransferProgress compares the panel with this text, so it must match, letter for letter,
// what the panel shows during a CTS hold.
const QString kWaitingForCts = QStringLiteral("Waiting for CTS");

// A session's waiting bytes as the paced writer's source.
class TSessionSource final : public TOutputSource {
 public:
  // Holds the session by reference; TransferStep makes one for a single step, so it does not
  // outlive the session.
  explicit TSessionSource(TTransferSession& session) : FSession(session) {}
  DWORD Waiting(DWORD limit, const BYTE** bytes) override {
    // The session may have more waiting than the step allows; the pointer stays at the first byte
    // and only the count is cut.
    return std::min(FSession.Waiting(bytes), limit);
  }
  void Taken(DWORD count) override { FSession.Taken(count); }

 private:
  TTransferSession& FSession;
};

std::vector<std::string> LocalPaths(const QStringList& files) {
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());
  return paths;
}

}  // namespace

void TMainForm::CreateTransferMenu() {
  Transfer1 = MainMenu1->addMenu(QStringLiteral("&Transfer"));
  // One row of the menu. A null action stands for a separator; otherwise action is the form's
  // field that receives the new item.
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
    // Copied because the click comes long after this function has returned, when the items array
    // no longer exists.
    const auto handler = item.handler;
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(this); });
    *item.action = action;
  }
  // The enabling follows the port and the transfers; it is brought up to
  // date whenever the menu opens. Without lrzsz the transfer panel says why
  // ZMODEM is greyed.
  connect(Transfer1, &QMenu::aboutToShow, this, [this] {
    UpdateTransferItems();
    // Written only while nobody owns the output, so the hint does not cover the progress of a
    // paste or a transfer.
    if (!TZmodemSession::Available() && FOutputOwner == ooNobody)
      StatusBar->SetPanelText(spTransfer, QStringLiteral("ZMODEM needs lrzsz"));
  });
}

void TMainForm::UpdateTransferItems() {
  // StartTransfer and EndTransfer call this too, so it must do no harm before CreateTransferMenu
  // has made the items.
  if (Transfer1 == nullptr) return;
  const bool open = FPort != nullptr && FPort->IsOpen();
  const bool free = open && FOutputOwner == ooNobody;
  const bool zmodem = TZmodemSession::Available();
  for (QAction* item : {SendXmodem1, SendYmodem1, ReceiveXmodem1, ReceiveYmodem1})
    item->setEnabled(free);
  for (QAction* item : {SendZmodem1, ReceiveZmodem1}) {
    item->setEnabled(free && zmodem);
    item->setToolTip(zmodem ? QString() : QStringLiteral("ZMODEM needs lrzsz"));
  }
  CancelTransfer1->setEnabled(FOutputOwner == ooTransfer);
  // The panel's buttons as items: their captions while they run.
  const QString send = SendaFile->Caption();
  // The idle caption gains its dots here; a caption such as "Stop paste" is taken over unchanged.
  // The comparison is by text, so the idle caption set in EndPaste must stay the same as this one.
  SendaFile1->setText(send == QStringLiteral("Send a file") ? QStringLiteral("Send a file...")
                                                            : send);
  SendaFile1->setEnabled(SendaFile->isEnabled());
  const QString receive = ReceFileBtn->Caption();
  ReceiveToFile1->setText(receive == QStringLiteral("Receive to file")
                              ? QStringLiteral("Receive to file...")
                              : receive);
  ReceiveToFile1->setEnabled(ReceFileBtn->isEnabled());
}

// The click handlers ask this twice, before their dialog and after it, because the port or the
// output's owner can change while the dialog is open.
bool TMainForm::CanStartTransfer() const {
  return FPort != nullptr && FPort->IsOpen() && FOutputOwner == ooNobody;
}

// The folder receives write into: the one last chosen, else the folder the
// terminal started in.
QString TMainForm::ReceiveFolderNow() {
  if (FReceiveFolder.isEmpty()) {
    char folder[MAX_PATH] = {};
    // With a buffer that is too small the call returns the size it needs, so a length of MAX_PATH
    // or more means the folder was not filled in and Qt's answer is used.
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    // Kept in the field, so a later change of the current directory does not move the receive
    // folder.
    FReceiveFolder =
        length > 0 && length < MAX_PATH ? QFile::decodeName(folder) : QDir::currentPath();
  }
  return FReceiveFolder;
}

void TMainForm::SendXmodem1Click(TObject* Sender) {
  if (!CanStartTransfer()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  OpenTransferFiles.Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing;
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = OpenTransferFiles.Execute(); });
  if (!chosen || !CanStartTransfer()) return;
  // XMODEM sends one file, hence a list of one. The last argument follows the FXmodem1K setting,
  // where YMODEM below passes true.
  StartTransfer(std::make_unique<TXYModemSend>(
      TXYModemProtocol::xmXmodem, LocalPaths({OpenTransferFiles.FileName}), FXmodem1K != 0));
}

void TMainForm::SendYmodem1Click(TObject* Sender) {
  if (!CanStartTransfer()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  OpenTransferFiles.Options =
      ofHideReadOnly | ofFileMustExist | ofEnableSizing | ofAllowMultiSelect;
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = OpenTransferFiles.Execute(); });
  if (!chosen || !CanStartTransfer()) return;
  StartTransfer(std::make_unique<TXYModemSend>(TXYModemProtocol::xmYmodem,
                                               LocalPaths(OpenTransferFiles.Files), true));
}

void TMainForm::SendZmodem1Click(TObject* Sender) {
  if (!CanStartTransfer() || !TZmodemSession::Available()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  OpenTransferFiles.Options =
      ofHideReadOnly | ofFileMustExist | ofEnableSizing | ofAllowMultiSelect;
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = OpenTransferFiles.Execute(); });
  if (!chosen || !CanStartTransfer()) return;
  // Bytes per second on the line, counting ten bits to a byte (start, eight data, stop): 115200
  // baud gives 11520.
  const DWORD lineBytes = static_cast<DWORD>(std::atol(FPort->Baud())) / 10;
  StartTransfer(std::make_unique<TZmodemSession>(LocalPaths(OpenTransferFiles.Files), lineBytes));
}

// XMODEM carries no name: the user names the file. It is never replaced: a
// taken name gets a number, as for any file that arrives.
void TMainForm::ReceiveXmodem1Click(TObject* Sender) {
  if (!CanStartTransfer()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  SaveXmodemFile.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
  // Proposes the last file name again, but in the present receive folder, which a YMODEM or ZMODEM
  // receive may have changed since.
  SaveXmodemFile.FileName =
      QDir(ReceiveFolderNow()).filePath(QFileInfo(SaveXmodemFile.FileName).fileName());
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = SaveXmodemFile.Execute(); });
  if (!chosen || !CanStartTransfer()) return;
  const QFileInfo file(SaveXmodemFile.FileName);
  // The folder picked here becomes the default for later receives, including one the device
  // starts.
  FReceiveFolder = file.absolutePath();
  StartTransfer(std::make_unique<TXYModemReceive>(
      TXYModemProtocol::xmXmodem, QFile::encodeName(FReceiveFolder).toStdString(),
      QFile::encodeName(file.fileName()).toStdString()));
}

void TMainForm::ReceiveYmodem1Click(TObject* Sender) {
  if (!CanStartTransfer()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  ReceiveFolder1.Title = QStringLiteral("Receive with YMODEM");
  ReceiveFolder1.Folder = ReceiveFolderNow();
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = ReceiveFolder1.Execute(); });
  if (!chosen || !CanStartTransfer()) return;
  FReceiveFolder = ReceiveFolder1.Folder;
  StartTransfer(std::make_unique<TXYModemReceive>(TXYModemProtocol::xmYmodem,
                                                  QFile::encodeName(FReceiveFolder).toStdString()));
}

void TMainForm::ReceiveZmodem1Click(TObject* Sender) {
  if (!CanStartTransfer() || !TZmodemSession::Available()) {
    MessageBeep(kDefaultBeep);
    return;
  }
  ReceiveFolder1.Title = QStringLiteral("Receive with ZMODEM");
  ReceiveFolder1.Folder = ReceiveFolderNow();
  bool chosen = false;
  FView.WithoutCaret([&] { chosen = ReceiveFolder1.Execute(); });
  if (!chosen || !CanStartTransfer()) return;
  // Must be set before StartZmodemReceive, which takes its folder from ReceiveFolderNow and not
  // from an argument.
  FReceiveFolder = ReceiveFolder1.Folder;
  StartZmodemReceive(QString());
}

// Shared by the menu and by ReceiveBlock. The caller makes sure that the port is open, the output
// is free and ZMODEM is available; nothing is checked here.
void TMainForm::StartZmodemReceive(const QString& notice) {
  const DWORD lineBytes = static_cast<DWORD>(std::atol(FPort->Baud())) / 10;
  StartTransfer(std::make_unique<TZmodemSession>(
                    QFile::encodeName(ReceiveFolderNow()).toStdString(), lineBytes),
                notice);
}

void TMainForm::CancelTransfer1Click(TObject* Sender) {
  if (!FTransfer) {
    MessageBeep(kDefaultBeep);
    return;
  }
  // Asks the session to stop but leaves it in place: TransferStep goes on with it until Over() is
  // true, so what it still has to send can go out.
  FTransfer->Cancel();
  FTransferNotice = false;
  // Set back by one interval so that ShowTransferProgress passes its time test and shows the
  // change now, not up to 250 ms later.
  FTransferShownAt = GetTickCount() - kProgressEveryMs;
  ShowTransferProgress();
}

// Expects that nobody owns the output: the new session replaces whatever FTransfer holds, and
// ownership is taken without a check. From here until EndTransfer, received blocks go to the
// session first.
void TMainForm::StartTransfer(std::unique_ptr<TTransferSession> session, const QString& notice) {
  FTransfer = std::move(session);
  FOutputOwner = ooTransfer;
  FOutputHeld = false;
  // Lets the first key refused in this transfer beep again.
  FKeyRefused = false;
  // The search for a ZMODEM start begins afresh after the transfer, not from what was seen before
  // it. EndTransfer resets it too.
  FZmodemStart.Reset();
  FTransferShownAt = GetTickCount() - kProgressEveryMs;
  if (notice.isEmpty()) {
    FTransferNotice = false;
    ShowTransferProgress();
  } else {
    ShowTransferNotice(notice);
  }
  UpdateTransferItems();
  // Its first bytes (a receiver's request) go with a tick that comes at once.
  if (Timer1.isActive()) NextTick.start(std::chrono::milliseconds(0));
}

// A running session is offered the block first. Without one, and with the automatic receive on and
// the output free, the block is searched for a ZMODEM start. What neither takes goes to the
// screen.
void TMainForm::ReceiveBlock(const BYTE* bytes, DWORD count) {
  DWORD taken = 0;
  if (FTransfer) {
    taken = FTransfer->Receive(bytes, count);
  } else if (FZmodemAuto != 0 && FOutputOwner == ooNobody) {
    const long start = FZmodemStart.Scan(bytes, count);
    // A negative start means none was found. Without lrzsz the whole block goes to the screen,
    // start included.
    if (start >= 0 && TZmodemSession::Available()) {
      // What came before the start is the screen's; the rest is rz's.
      taken = static_cast<DWORD>(start);
      // Fed before the session begins, so the text ahead of the start reaches the screen in its
      // order.
      FView.Feed(bytes, taken, 1);
      StartZmodemReceive(QStringLiteral("ZMODEM receive started by the device, into ") +
                         ReceiveFolderNow());
      // StartTransfer has set FTransfer by now. With 100 bytes and the start at 40, the screen
      // gets 40 and the session is offered 60; if it takes 50, the last 10 go to the screen below.
      taken += FTransfer->Receive(bytes + taken, count - taken);
      if (taken == count) return;
      bytes += taken;
      count -= taken;
      taken = 0;
    }
  }
  if (taken < count) FView.Feed(bytes + taken, count - taken, 1);
}

void TMainForm::TransferStep() {
  if (!FTransfer) {
    // Without a session the output is given back; otherwise it would stay taken and refuse each
    // later paste or transfer.
    FOutputOwner = ooNobody;
    return;
  }
  // Runs before the write, so bytes the session makes ready in this tick can leave in the same
  // step. It runs with the port closed too, as does the test for Over().
  FTransfer->Tick();
  if (FPort != nullptr && FPort->IsOpen()) {
    TSessionSource source(*FTransfer);
    NoteOutputHold(WritePaced(*FPort, source, kTransferStepLimit));
  }
  // Tested after the write, so the session's last bytes have been offered to the port before it is
  // dropped.
  if (FTransfer->Over()) {
    EndTransfer(true);
    return;
  }
  ShowTransferProgress();
}

void TMainForm::ShowTransferProgress() {
  if (!FTransfer) return;
  const DWORD now = GetTickCount();
  if (FTransferNotice) {
    // The signed difference stays right when the tick count wraps: with now at 0xFFFFFFF0 and the
    // end at 5 it is 21, so the notice still stands.
    if (static_cast<LONG>(FTransferNoticeUntil - now) > 0) return;
    FTransferNotice = false;
  }
  // NoteOutputHold's word stands while CTS holds the bytes back.
  if (FOutputHeld && StatusBar->PanelText(spTransfer) == kWaitingForCts) return;
  // Unsigned subtraction gives the true time passed across a wrap of the tick count as well.
  if (now - FTransferShownAt < kProgressEveryMs) return;
  FTransferShownAt = now;
  // A session can have ended without being over yet; its result already shows in that time.
  const QString text = FTransfer->Ended() ? FTransfer->ResultText() : FTransfer->ProgressText();
  // An unchanged text is not set again, which spares the panel needless updates.
  if (text != StatusBar->PanelText(spTransfer)) StatusBar->SetPanelText(spTransfer, text);
}

void TMainForm::ShowTransferNotice(const QString& text) {
  FTransferNotice = true;
  // A further notice replaces the text and starts the two seconds anew.
  FTransferNoticeUntil = GetTickCount() + kNoticeMs;
  StatusBar->SetPanelText(spTransfer, text);
}

void TMainForm::EndTransfer(bool box) {
  if (!FTransfer) return;
  // Moved to a local first: FTransfer is null from here, so a second call returns at once, while
  // the session lives on to give its result and reason below.
  const std::unique_ptr<TTransferSession> session = std::move(FTransfer);
  // Freed before UpdateTransferItems, which enables the send and receive items by this field.
  FOutputOwner = ooNobody;
  FOutputHeld = false;
  FTransferNotice = false;
  FZmodemStart.Reset();
  StatusBar->SetPanelText(spTransfer, session->ResultText());
  // A stop the user asked for needs no box.
  if (box && session->Result() == TTransferResult::trFailed &&
      session->Reason() != QStringLiteral("cancelled")) {
    QString text =
        session->What() + QStringLiteral(" stopped: ") + session->Reason() + QLatin1Char('.');
    text[0] = text[0].toUpper();
    // Failures collect until ShowTransferFailure runs, so one that follows another before the box
    // appears does not replace it.
    if (!FTransferFailText.isEmpty()) FTransferFailText += QStringLiteral("\n\r");
    FTransferFailText += text;
  }
  MessageBeep(kDefaultBeep);
  UpdateTransferItems();
}

void TMainForm::ShowTransferFailure() {
  if (FTransferFailText.isEmpty()) return;
  const QByteArray text = FTransferFailText.toLocal8Bit();
  // Cleared before the box opens, because the box handles messages while it waits: the same text
  // is not shown twice, and a failure added meanwhile is kept for the next call.
  FTransferFailText.clear();
  MessageBoxA(Handle(), text.constData(), "Transfer", MB_OK | MB_ICONHAND);
}

// True tells the caller that the key is used up and must not go to the port, where it would mix
// with the protocol's bytes.
bool TMainForm::RefuseKeyDuringTransfer() {
  if (FOutputOwner != ooTransfer) return false;
  // One beep per transfer, so a key held down does not beep with each repeat; the notice below is
  // renewed for every refused key.
  if (!FKeyRefused) {
    FKeyRefused = true;
    MessageBeep(kDefaultBeep);
  }
  ShowTransferNotice(QStringLiteral("Transfer running: Cancel transfer to stop"));
  return true;
}
