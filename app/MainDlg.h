// TMainForm: the terminal's one window. It holds the whole state of the
// terminal, owns the port object and the two buffers, and its member functions
// are the poll tick, the key handlers, the commands, the status bar, the screen
// (screen/), the transfers (transfer/) and the settings (settings/). Components
// and fields are public so that tests can read them.
#pragma once

#include <windows.h>

#include "app/SearchBar.h"
#include "port/ComPort.h"
#include "port/LineSettings.h"
#include "screen/RowTimes.h"
#include "screen/Screen.h"
#include "screen/Scrollback.h"
#include "screen/Selection.h"
#include "screen/TerminalBackend.h"
#include "screen/TextScreen.h"
#include "screen/VtermScreen.h"
#include "settings/LineKeys.h"
#include "settings/Macros.h"
#include "transfer/TextLog.h"
#include "transfer/TransferSession.h"
#include "transfer/ZmodemStart.h"
#include "vcl/comm_notifier.h"
#include "vcl/device_dialog.h"
#include "vcl/dialogs.h"
#include "vcl/key_preview.h"
#include "vcl/macros_dialog.h"
#include "vcl/main_menu.h"
#include "vcl/paint_area.h"
#include "vcl/poll_timer.h"
#include "vcl/speed_button.h"
#include "vcl/status_bar.h"

#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

class QAction;
class TSendBytesBar;
using TObject = QObject;

constexpr int kSendBufferSize = 32768;
constexpr int kReceiveBufferSize = 33792;
// The working port name of start-up: one character more than TComPort::FName
// holds, so that a longer name in the settings shows as too long.
constexpr int kPortNameText = sizeof(TComPort::FName) + 1;

// Room for the device path a port name leads to.
constexpr int kDevicePathSize = 4096;

// The screen font's size in points when the settings give none.
constexpr int kDefaultFontSize = 8;

// The caption of the menu item Send1 while no send runs, before the first
// send and after every one.
constexpr char kSendItemCaption[] = "&Send ...";

// The simple beep that minor failures and the end of a transfer sound
// instead of a message.
constexpr UINT kDefaultBeep = 0xFFFFFFFF;

// The panels of the status bar, left to right: the status text, the five
// modem-line lamps, and the panel the transfers write their results into.
enum TStatusPanelIndex : int {
  spStatusText = 0,
  spDTR = 1,
  spRTS = 2,
  spDSR = 3,
  spCTS = 4,
  spDCD = 5,
  spTransfer = 6,
};

// Who owns the port's output: bytes go out for at most one of them at a time
// (typed keys always go out at once, between them).
enum TOutputOwner : int {
  ooNobody = 0,
  ooSendFile = 1,  // a file being sent (FSendFile)
  ooPaste = 2,     // a paste (FPasteBytes)
  ooTransfer = 3,  // a transfer protocol's session
};

struct TPaceResult;

// Why the port under a running transfer was lost.
enum TPortLoss : int {
  plDeviceGone = 0,  // its device went away
  plClosed = 1,      // a command closes, reopens or changes it
};

class TMainForm : public QMainWindow, private TTerminalHost {
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---------------------------------------------------------------- components
  // Created by CreateComponents; the window owns them (Qt parents).
  TMainMenu* MainMenu1 = nullptr;
  QMenu* COM1 = nullptr;
  QAction *COM11 = nullptr, *COM21 = nullptr, *COM31 = nullptr, *COM41 = nullptr, *COM51 = nullptr,
          *COM61 = nullptr, *COM71 = nullptr, *COM81 = nullptr, *COM91 = nullptr;
  QAction* Device1 = nullptr;  // the COM menu's last item, after a separator
  QMenu* Baud1 = nullptr;
  // The rate items, one for each of kMenuRates and in its order.
  QAction* RateItems[std::size(kMenuRates)] = {};
  QAction* BaudOther1 = nullptr;  // the Baud menu's "Other...", after the rates
  QAction* Send1 = nullptr;
  QAction* Disconnect1 = nullptr;
  // The Line menu (app/LineMenu.cpp): framing, flow control, Enter, break.
  QMenu* Line1 = nullptr;
  QAction* SendBreak1 = nullptr;
  QMenu* View1 = nullptr;
  // The View menu's toggles, checked while the panel shows, hex or echo is on.
  QAction *ButtonPanel1 = nullptr, *Hex1 = nullptr, *Echo1 = nullptr;
  // The View menu's screen modes, one checked: ANSI=0, 1 and 2.
  QAction *PlainText1 = nullptr, *AnsiCursor1 = nullptr, *TerminalEmulation1 = nullptr;
  // The Transfer menu: the protocols' send and receive items, "Cancel
  // transfer", and the panel's two transfer buttons as items.
  QMenu* Transfer1 = nullptr;
  QAction *SendXmodem1 = nullptr, *SendYmodem1 = nullptr, *SendZmodem1 = nullptr;
  QAction *ReceiveXmodem1 = nullptr, *ReceiveYmodem1 = nullptr, *ReceiveZmodem1 = nullptr;
  QAction* CancelTransfer1 = nullptr;
  QAction* SendaFile1 = nullptr;
  QAction* ReceiveToFile1 = nullptr;
  TPaintArea* ClientArea = nullptr;  // the window's client area: the screen is drawn here
  QFrame* Panel1 = nullptr;
  TSpeedButton* SendaFile = nullptr;
  TSpeedButton* ToggleDTR = nullptr;
  TSpeedButton* ToggleRTS = nullptr;
  TSpeedButton* HexBtn = nullptr;
  TSpeedButton* Echobtn = nullptr;
  TSpeedButton* ReceFileBtn = nullptr;
  TStatusBar* StatusBar = nullptr;
  // The poll tick: on while the port is open, every 50 ms while anything
  // moves, asleep while nothing does (PaceTick).
  TPollTimer Timer1;
  // Single-shot: started by a tick that left received bytes over, it brings
  // the next tick, while Timer1 runs, as soon as the events that waited are
  // handled; started by a tick that emptied the queue in a flood, a few
  // milliseconds later.
  QTimer NextTick;
  // Single-shot: ends a note in the status text (ShowStatusNote).
  QTimer StatusNoteTimer;
  // Armed by a tick that found no bytes, it tells the window when bytes
  // arrive, so that the next tick need not wait for Timer1; armed for the
  // modem lines by a tick before Timer1 sleeps, it wakes it when they change.
  TCommNotifier RxNotify;
  TOpenDialog OpenDialog1;
  TSaveDialog OpenReceFile;
  TDeviceDialog DeviceDialog1;
  // The files a protocol sends, the file an XMODEM receive writes, the folder
  // a YMODEM or ZMODEM receive writes into.
  TOpenDialog OpenTransferFiles;
  TSaveDialog SaveXmodemFile;
  TFolderDialog ReceiveFolder1;
  TKeyPreview* KeyPreview = nullptr;

  // ---------------------------------------------------------------- fields
  // The start values below are the defaults; the settings file may replace the
  // options during construction.
  // The baud text and port name in force once the settings were read; at close
  // SaveSettings writes whichever of the port object's two differs.
  char FBaudName[32] = {};
  char FPortName[32] = {};
  std::unique_ptr<TComPort> FPort;  // from construction until FormClose
  std::uint16_t FSendChunk = 1024;
  std::int32_t FEcho = 0;
  std::int32_t FHex = 0;
  std::int32_t FSendDelay = 0;
  std::int32_t FFontSize = kDefaultFontSize;
  std::int32_t FCaretHeight = 10;
  std::int32_t FCtsFlow = 1;
  std::int32_t FLines = kDefaultLines;
  QString FStatusText;
  // A short note shown in place of the status text for a few seconds (a bad
  // macro); the status text itself stays the port's.
  QString FStatusNote;
  std::int32_t FInTick = 0;
  HANDLE FSendFile = INVALID_HANDLE_VALUE;
  // The buffers live until FormClose; their contents are never read before
  // they are written.
  std::unique_ptr<BYTE[]> FSendBuffer = std::make_unique<BYTE[]>(kSendBufferSize);
  HANDLE FCaptureFile = INVALID_HANDLE_VALUE;
  std::unique_ptr<BYTE[]> FReceiveBuffer = std::make_unique<BYTE[]>(kReceiveBufferSize);
  std::int32_t FLastDSR = 0;
  std::int32_t FLastCTS = 0;
  std::int32_t FLastDCD = 0;
  std::int32_t FLastDetached = 0;        // the port's Detached as the status text last showed it
  DWORD FLastLinkState = COMMLINK_OPEN;  // the port's connection as the status text showed it
  DWORD FSendSize = 0;
  DWORD FSentBytes = 0;
  std::int32_t FCaretHideCount = 0;
  std::int32_t FCellHeight = 0;  // 0 until ApplyFontMetrics
  std::int32_t FCellWidth = 0;
  std::int32_t FAnsi = 0;
  // The screen of the text modes, the terminal emulation's (while FAnsi is
  // 2), and the screen shown: the emulation's, or the text screen, which is
  // the hex view while the emulation runs (FeedScreen).
  TTextScreen FTextScreen{*this};
  std::unique_ptr<TVtermScreen> FVtermScreen;
  TTerminalBackend* FScreen = &FTextScreen;
  // The ANSI value of the settings file, which SaveSettings replaces with a
  // changed mode.
  std::int32_t FSavedAnsi = 0;
  // PANEL, HEX and ECHO as the settings file gave them, which SaveSettings
  // replaces with changed ones.
  std::int32_t FSavedPanel = 0;
  std::int32_t FSavedHex = 0;
  std::int32_t FSavedEcho = 0;
  // The shown screen's cursor was visible when the caret last followed it.
  bool FCursorShown = true;
  // The line keys as the settings file gave them, which SaveSettings writes
  // back where they changed; what Enter sends and the implicit CR now (the
  // port holds the line settings).
  TLineKeys FLineKeysRead;
  TEnterSends FEnter = esCR;
  bool FImplicitCR = false;
  // A break held since FBreakSince, which the tick ends.
  bool FBreakOn = false;
  DWORD FBreakSince = 0;
  // The device paths chosen in the device dialog that opened, by the port
  // name they were chosen for; SaveSettings writes them into "PORTS" at
  // close. A path the port refused is not among them, so the file keeps the
  // device that worked; should it open later in the session, it joins them.
  std::map<std::string, std::string> FChosenDevices;
  // The device the dialog last chose for each port name, opened or not.
  std::map<std::string, std::string> FDialogDevices;

  // The rows scrolled off the top (screen/Scrollback.h), sized once at
  // construction from FScrollbackRows, which the settings may set.
  TScrollback FScrollback;
  std::int32_t FScrollbackRows = kDefaultScrollbackRows;
  // How many rows the view stands above the live screen: 0 shows the live
  // screen, more shows that many kept rows above its top rows.
  std::int32_t FViewOffset = 0;
  // The mouse selection: where it began and where it ends (either may come
  // first), shown while FSelection is set; FSelecting while the left button
  // that makes it is held.
  TCellPos FSelAnchor;
  TCellPos FSelExtent;
  bool FSelection = false;
  bool FSelecting = false;
  int FWheelRest = 0;  // a wheel turn too small for a step yet, in 1/120 notches
  TOutputOwner FOutputOwner = ooNobody;
  // Since when the owner's bytes have been held back (no room, CTS low):
  // FOutputHeld while they are.
  bool FOutputHeld = false;
  DWORD FOutputHeldSince = 0;
  // The capture's file name (its base name) and the bytes written to it.
  QString FCaptureName;
  std::uint64_t FCapturedBytes = 0;
  // What the transfers a lost port ended got to, for the box ShowPortLoss
  // shows; empty when nothing ended.
  QString FPortLossText;
  // The transfer protocol running (the output owner ooTransfer), and what goes
  // with it: the folder receives write into, the folder the terminal started
  // in until one is chosen; XMODEM1K and ZMODEM of the settings; the ZMODEM
  // start looked for in what arrives while nothing owns the output; whether
  // a typed key was refused (only the first beeps); a notice shown in the
  // transfer panel in place of the progress until FTransferNoticeUntil; when
  // the progress was last shown; the box a failure leaves for after the tick.
  std::unique_ptr<TTransferSession> FTransfer;
  QString FReceiveFolder;
  std::int32_t FXmodem1K = 0;
  std::int32_t FZmodemAuto = 1;
  TZmodemStart FZmodemStart;
  bool FKeyRefused = false;
  bool FTransferNotice = false;
  DWORD FTransferNoticeUntil = 0;
  DWORD FTransferShownAt = 0;
  QString FTransferFailText;
  // A paste on its way to the port: its bytes and how many the port took.
  std::string FPasteBytes;
  std::size_t FPasteSent = 0;
  // The send controls read "Stop paste"; Send1's caption before that.
  bool FPasteShown = false;
  QString FSendCaption;

  // ---------------------------------------------------------------- lifecycle (app/)
  void FormClose(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  HWND Handle();

  // ---------------------------------------------------------------- poll tick and keys (app/)
  void Timer1Timer(TObject* Sender);
  void RxNotifyRxChar();
  // The tick's pace (app/TickPace.cpp). TickBusy: something the tick drives
  // is under way. PaceTick, at a tick's end: Timer1 stays awake while bytes
  // moved or anything is busy, else sleeps. WakeTick: something starts that
  // the tick drives.
  bool TickBusy() const;
  void PaceTick(bool moved);
  void WakeTick();
  void RxNotifyModemChange();
  void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormKeyUp(TObject* Sender, unsigned short& Key, TShiftState Shift);
  void TypeEnter();
  // A typed character as Unicode, before FormKeyPress: the emulation takes it
  // (true) and sends its UTF-8; the text modes leave it to FormKeyPress.
  bool FormWideChar(char32_t Key);
  // Typed bytes to the open port; a byte it does not take beeps.
  void SendTyped(const char* bytes, std::size_t count);

  // ---------------------------------------------------------------- commands (app/)
  void ChangePort(const char* name);
  void ChangeBaud(const char* rate);
  // Asks for a rate not in the menu (a whole number) and changes to it.
  void BaudOther1Click(TObject* Sender);
  // The Line menu (app/LineMenu.cpp): line settings applied to the port in
  // place, or kept for the next open; what refused them named in a box.
  void ChangeLine(const TLineSettings& line, const char* what);
  void SetEnterSends(TEnterSends enter);
  void ImplicitCR1Click(TObject* Sender);
  void CheckLineItems();
  // Holds the line in break; BreakStep, from the tick, ends it 250 ms later.
  void SendBreak1Click(TObject* Sender);
  void BreakStep();
  void NCOM1Click(TObject* Sender);
  void NCOM2Click(TObject* Sender);
  void NCOM3Click(TObject* Sender);
  void NCOM4Click(TObject* Sender);
  void NCOM5Click(TObject* Sender);
  void NCOM6Click(TObject* Sender);
  void NCOM7Click(TObject* Sender);
  void NCOM8Click(TObject* Sender);
  void NCOM9Click(TObject* Sender);
  void Device1Click(TObject* Sender);
  void ChangeDevice(const char* path);
  // The port name the device dialog maps: the port in use, or COM2 when its
  // name leads to no device.
  std::string DevicePortName() const;
  // The Baud menu's item of a rate text, or nullptr when the menu has none.
  QAction* RateItem(const char* rate) const;
  void ToggleDTRClick(TObject* Sender);
  void ToggleRTSClick(TObject* Sender);
  void HexBtnClick(TObject* Sender);
  void EchobtnClick(TObject* Sender);
  // The View menu's first items (app/ViewMenu.cpp).
  void ButtonPanel1Click(TObject* Sender);
  void CheckViewItems();
  void Disconnect1Click(TObject* Sender);
  void UpdateToggleButtons();
  // The screen modes (app/ScreenMode.cpp): switching clears the screen and
  // keeps the kept rows.
  void PlainText1Click(TObject* Sender);
  void AnsiCursor1Click(TObject* Sender);
  void TerminalEmulation1Click(TObject* Sender);
  void SetScreenMode(std::int32_t ansi);
  void CheckModeItems();
  void CheckBaudItems(const char* text);
  void CheckPortItems(const char* name);
  void EnablePortControls();
  void ShowOpenError(std::int32_t code);

  // ---------------------------------------------------------------- status bar (app/)
  // Also brings the caption up to date (UpdateCaption).
  void BuildStatusText();
  void UpdateCaption();
  void StatusBarDrawPanel(TStatusBar* Bar, TStatusPanel& Panel, const QRect& Rect);
  // Shows note in the status text's panel for kStatusNoteTime, then the port's
  // status again; EndStatusNote ends it at once.
  void ShowStatusNote(const QString& note);
  void EndStatusNote();
  // What the status text's panel shows: the note, while there is one.
  const QString& StatusPanelText() const {
    return FStatusNote.isEmpty() ? FStatusText : FStatusNote;
  }
  int ModemStateChanged();

  // ---------------------------------------------------------------- the screen (screen/)
  // Received (received != 0) or echoed bytes onto the screen shown, in the
  // modes the fields set now.
  void FeedScreen(const BYTE* bytes, std::size_t count, int received);
  // The echo of a line break: a new line on the screen shown.
  void EchoNewLine();
  // Bytes the emulation answers with, to the open port.
  void SendReply(const char* bytes, std::size_t count);
  // The caret to the shown screen's cursor.
  void PlaceCaret();
  // The screens take the modes of the fields (FLines, FHex, FAnsi).
  void ApplyScreenModes();

  // ---------------------------------------------------------------- view and selection (screen/)
  // The cells shown in row r of the view: a kept row, or a live row read into
  // live (kColumns cells).
  const TCell* ViewRow(int row, TCell* live) const;
  // Moves the view by rows (positive: back, towards older rows) or to an
  // offset, within 0 and the kept rows; the live screen is offset 0.
  void ScrollView(int rows);
  void ScrollViewTo(int offset);
  // The cell under a point of the client area, clamped to the view.
  TCellPos CellAt(int x, int y) const;
  // The cells of a line: a kept row, or a live row read into live (kColumns
  // cells); nullptr when it is neither.
  const TCell* LineCells(std::int64_t line, TCell* live) const;
  // The columns of a line that the selection covers; false when none.
  bool SelectedColumns(std::int64_t line, int* first, int* last) const;
  // The selection as text: rows joined by line breaks, trailing blanks dropped.
  QString SelectedText() const;
  void SelectWord(TCellPos at);
  void ClearSelection();

  // ---------------------------------------------------------------- painting (screen/)
  void PaintScreen();
  // After bytes reached the screen: the rows the emulation changed, or the
  // whole view.
  void PaintChanges();
  void FormPaint(TObject* Sender);
  void UpdateScreenClick(TObject* Sender);
  void ApplyFontMetrics();
  void CaretOff();
  void CaretOn();

  // ---------------------------------------------------------------- mouse and shortcuts (app/)
  void ClientAreaMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ClientAreaMouseMove(TShiftState Shift, int X, int Y);
  void ClientAreaMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ClientAreaDblClick(int X, int Y);
  void ClientAreaMouseWheel(TShiftState Shift, int WheelDelta);
  // The keys of the view and the clipboard; true when Key was one of them.
  bool TerminalShortcut(unsigned short Key, TShiftState Shift);
  void CopyClick();

  // ---------------------------------------------------------------- transfers (transfer/)
  void SendaFileClick(TObject* Sender);
  void OpenSendFile(const char* path);
  void StopSending();
  std::uint16_t SendChunkSize();
  void SendStep();
  // The bytes of the file sent so far and its size, 64-bit.
  void SendProgress(std::uint64_t* sent, std::uint64_t* size);
  // The output owner's step of the poll tick.
  void OutputStep();
  // Follows a step that held its bytes back; after a second of CTS low the
  // transfer panel says so.
  void NoteOutputHold(const TPaceResult& step);
  void ReceFileBtnClick(TObject* Sender);
  // Starts a capture into path, emptied first, or kept and written after
  // with efAppend.
  void OpenCaptureFile(const char* path, TExistingFile existing = efReplace);
  void StopCapture();
  void CaptureStep(DWORD n);
  // The port is lost under the transfers (transfer/PortLoss.cpp): a file
  // send and a paste end at once, a capture too when capture is set; what
  // they got to is kept for ShowPortLoss, which shows it in one box.
  void EndTransfersOnPortLoss(TPortLoss why, bool capture);
  void ShowPortLoss();
  // Pasting: text goes to the port as typed characters, through the output
  // queue over as many ticks as it needs (transfer/Paste.cpp).
  void PasteText(const QString& text);
  void PasteStep();
  void StopPaste();
  // The echo of the paste's bytes [from, to): a line break shows as a new line.
  void EchoPasted(std::size_t from, std::size_t to);
  bool Pasting() const { return FOutputOwner == ooPaste; }
  // The transfer protocols (transfer/Protocols.cpp): the Transfer menu's
  // commands, the session's start, its step in the tick and its end.
  void SendXmodem1Click(TObject* Sender);
  void SendYmodem1Click(TObject* Sender);
  void SendZmodem1Click(TObject* Sender);
  void ReceiveXmodem1Click(TObject* Sender);
  void ReceiveYmodem1Click(TObject* Sender);
  void ReceiveZmodem1Click(TObject* Sender);
  void CancelTransfer1Click(TObject* Sender);
  // Takes the port for session; notice, when given, shows first.
  void StartTransfer(std::unique_ptr<TTransferSession> session, const QString& notice = {});
  // A received block: to the running transfer (what it does not take, and
  // everything while none runs, to the screen), or a ZMODEM start from the
  // device that starts a receive.
  void ReceiveBlock(const BYTE* bytes, DWORD count);
  void TransferStep();
  // A key typed while a transfer runs is not sent: true then. The first
  // beeps; each shows why in the transfer panel.
  bool RefuseKeyDuringTransfer();
  // The Transfer menu's enabling and the captions of its last two items.
  void UpdateTransferItems();
  void ShowTransferFailure();

  // ---------------------------------------------------------------- everyday tools (app/)
  // The Transfer menu's "Send bytes..." and "Macros...", the send-bytes line
  // below the screen (its history with it) and the F-key macros.
  QAction* SendBytes1 = nullptr;
  QAction* Macros1 = nullptr;
  TSendBytesBar* SendBytesBar = nullptr;
  TMacros FMacros;
  TMacrosDialog MacrosDialog1;
  void SendBytes1Click(TObject* Sender);
  void Macros1Click(TObject* Sender);
  void HideSendBytes();
  // Bytes of the send-bytes line or a macro go out as typed keys, with their
  // echo.
  void SendBytesAsTyped(const QByteArray& bytes);
  // The keys of the tools, before any other: true when Key was one of them.
  bool ToolKey(unsigned short Key, TShiftState Shift);
  // F1 + index: its macro's bytes, its fault in the status text, or false
  // when it has none.
  bool MacroKey(int index);
  // The timestamped text log (transfer/TextLogging.cpp), the Transfer menu's
  // last item.
  QAction* TextLog1 = nullptr;
  TSaveDialog TextLogDialog;
  TTextLog FTextLog;
  void TextLog1Click(TObject* Sender);
  bool StartTextLog(const char* path, TTextLog::TLogMode mode);
  void StopTextLog();
  void TextLogStep(const BYTE* bytes, DWORD n);
  void StartTextLogOfSettings(const char* settingsPath);
  // The timestamps gutter left of the screen (screen/Timestamps.cpp): View >
  // "Timestamps" and Ctrl+Shift+T; the time of each live row, and while a
  // received block is fed, its time and the row its first byte went to (moved
  // up as rows scroll off).
  QAction* Timestamps1 = nullptr;
  std::int32_t FTimestamps = 0;
  std::int32_t FSavedTimestamps = 0;  // as the settings file holds it
  TRowTimes FRowTimes;
  bool FStampingRows = false;
  TRowTime FBlockTime = kNoRowTime;
  int FBlockStartRow = 0;
  void Timestamps1Click(TObject* Sender);
  int GutterWidth() const;
  // Where the screen's first column starts in the client area.
  int ScreenLeft() const;
  void FitGutter();
  void DrawGutter(int row, int y);
  void BeginRowTimes();
  void EndRowTimes();
  // The live times move up with a row leaving the top; the row's own time.
  TRowTime RowLeavingTime();
  // Search in the scrollback and the screen (screen/Search.cpp): the find
  // field below the screen (Ctrl+Shift+F) and the match shown, by line.
  TSearchBar* SearchBar = nullptr;
  bool FMatchFound = false;
  std::int64_t FMatchLine = 0;
  int FMatchColumn = 0;
  void Find1Click(TObject* Sender);
  void HideSearch();
  bool FindText(const QString& text, bool matchCase, TSearchBar::TFindFrom from);
  void ShowMatch(std::int64_t line, int column, int length);
  // How quoted text in the send-bytes syntax becomes bytes now.
  TTextBytes TypedEncoding() const;
  // The window's height for the bars shown below the screen.
  void FitFieldBars();
  int FieldBarsHeight() const;

  // ---------------------------------------------------------------- settings (settings/)
  // port has room for kPortNameText characters, baud for 8.
  void LoadSettings(char* baud, char* port);
  void SaveSettings();
  // Hands the "PORTS" section of the settings file to the platform.
  void LoadPortMap();
  // The tools' sections: [MACROS], [SENDHISTORY] and their keys of [SETTINGS].
  void LoadToolSettings();
  void SaveToolSettings();

  // The window's outer size, as the toolkit's Width and Height.
  int FormWidth() const;
  int FormHeight() const;
  void SetFormWidth(int width);
  void SetFormHeight(int height);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The components, by where they stand: menu bar, client area with the
  // button panel and status bar, then timer and keys.
  void CreateComponents();
  void CreateMenus();
  void CreatePanel(QWidget* central);
  void CreateStatusBar(QWidget* central);
  void CreateTransferMenu();
  void CreateLineMenu();
  // The Baud menu (app/RateMenu.cpp): the rates, then "Other...".
  void CreateBaudMenu();
  void CreateToolItems();
  void CreateViewToolItems();
  void CreateFieldBars(QWidget* central);
  // Closes the port and opens it under name, with the timer, status text,
  // error box, enabling and check marks that follow.
  void SwitchPort(const char* name);
  // Once the port is open on the device the dialog chose for its name, that
  // device is kept for the settings file (FChosenDevices).
  void KeepOpenedDevice();
  // Writes FChosenDevices into the settings file at path; the port name of a
  // write that failed, else "".
  std::string SaveChosenDevices(const char* path);
  // Gives back the port, the transfer files, the caret and the buffers, once:
  // from FormClose, which saves the settings first, or from the destructor of
  // a form that was never closed, which saves nothing.
  enum class TRelease { Close, Discard };
  void Release(TRelease how);
  // A send that ends: the file is closed, the transfer panel gets text, and
  // the default beep sounds.
  void FinishSending(const QString& text);
  // A paste that outlasts its first step: the send controls read "Stop paste"
  // and the transfer panel its progress; at its end they are as before and
  // the panel reads result.
  void ShowPasteProgress();
  void EndPaste(const QString& result);
  // A transfer that is over gives the port back: the result in the transfer
  // panel, the beep, and for a failure the box (unless box is false: the
  // caller says why itself).
  void EndTransfer(bool box);
  void ShowTransferProgress();
  void ShowTransferNotice(const QString& text);
  bool CanStartTransfer() const;
  QString ReceiveFolderNow();
  void StartZmodemReceive(const QString& notice);
  // The caret around a modal file dialog (screen/Caret.cpp): dropped while run
  // runs, then created again at the cursor and shown.
  void WithoutCaret(const std::function<void()>& run);
  void DropCaret();
  void CreateCaretAtCursor();
  // Rows of the view, one bit a row (bit r for row r).
  void PaintRows(std::uint64_t rows);
  void DrawCells(std::uint64_t rows);
  void DrawRowCells(const TCell* cells, int from, int to, int y);
  void DrawSelectedCells(const TCell* cells, int from, int to, int y);
  void DrawEmulatedCell(const TCell* cells, int k, int y, bool selected);
  // The screen shown from now on (the emulation's or the hex view), drawn
  // whole, the caret at its cursor.
  void ShowScreen(TTerminalBackend* screen);
  // The mouse goes to the program (app/Mouse.cpp): while it asks for mouse
  // reports and Shift is not held.
  bool MouseReporting(TShiftState shift) const;
  void ReportMouse(int button, bool pressed, TShiftState shift, int x, int y);
  void CreateModeItems();
  void CreateViewItems();
  // What the screens tell the window (screen/ScreenHost.cpp).
  TCell* RowScrollingOff(const TTerminalBackend& screen) override;
  void CursorMoved(const TTerminalBackend& screen) override;
  void Reply(const TTerminalBackend& screen, const char* bytes, std::size_t count) override;
  void Bell(const TTerminalBackend& screen) override;
  // The window's size and place on the desktop (screen/FontMetrics.cpp).
  void FitFontToWorkArea();
  void KeepOnWorkArea(bool centre);
  bool FClosed = false;
  bool FActive = false;  // FormActivate ran and FormDeactivate has not since
  // The window's height as ApplyFontMetrics last sized it, or as designed when
  // it did not: the button panel's 5 pixels are added to this, not to the
  // current height, so repeated activations keep the height. 0 until the first
  // ApplyFontMetrics.
  int FBaseHeight = 0;
  int FBaseWidth = 0;  // the same for the width, without the timestamps gutter
};

extern TMainForm* MainForm;

// The bytes a paste of text sends: each character's Windows-1252 byte (none
// for a character without one), lineEnd for each line break (LF, CR LF or
// CR); in the terminal emulation each character's UTF-8 bytes.
std::string PasteBytes(const QString& text, const char* lineEnd = "\r");
std::string PasteUtf8Bytes(const QString& text, const char* lineEnd = "\r");

// The base name of a path: the last non-empty piece between separators.
QString BaseName(const char* path);
// The settings file's path: the current directory + "/vellix.ini". False when
// it does not fit in MAX_PATH.
bool SettingsPath(char* path);
