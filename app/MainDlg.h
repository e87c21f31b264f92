// TMainForm: the terminal's one window. It holds what happens on the port,
// the port session (session/PortSession.h: the port object, the buffers, the
// output owner, send, paste, capture, text log, transfers, break and port
// loss), and what is shown, the terminal view (screen/TerminalView.h: the
// screens, the kept rows, selection, search, the caret and the painting), and
// it names their fields as the system always has (FPort, FSendFile,
// FCaptureFile, FReceiveBuffer, FTextScreen, FLines, FCellWidth ...). Its own
// member functions are the components, start and close, the poll tick, the
// key handlers, the commands, the status bar and the settings; the rest
// forwards. Components and fields are public so that tests can read them.
#pragma once

#include <windows.h>

#include "app/DeviceItem.h"
#include "app/FieldBars.h"
#include "app/FormLink.h"
#include "app/LineMenu.h"
#include "app/MacroKeys.h"
#include "app/PlotItem.h"
#include "app/ScriptItem.h"
#include "app/TextLogItem.h"
#include "app/TransferMenu.h"
#include "app/ViewMenu.h"
#include "cli/StartOptions.h"
#include "port/ComPort.h"
#include "port/LineSettings.h"
#include "screen/TerminalView.h"
#include "session/PortSession.h"
#include "settings/Macros.h"
#include "settings/Settings.h"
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

class TMainForm : public QMainWindow {
 public:
  // options: what the command line asks of this run (device, overrides of
  // the settings file, settings file, capture, text log).
  explicit TMainForm(const TStartOptions& options = TStartOptions(), QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---------------------------------------------------------------- components
  // Created by CreateComponents; the window owns them (Qt parents).
  TMainMenu* MainMenu1 = nullptr;
  QMenu* COM1 = nullptr;
  QAction *COM11 = nullptr, *COM21 = nullptr, *COM31 = nullptr, *COM41 = nullptr, *COM51 = nullptr,
          *COM61 = nullptr, *COM71 = nullptr, *COM81 = nullptr, *COM91 = nullptr;
  QMenu* Baud1 = nullptr;
  // The rate items, one for each of kMenuRates and in its order.
  QAction* RateItems[std::size(kMenuRates)] = {};
  QAction* BaudOther1 = nullptr;  // the Baud menu's "Other...", after the rates
  QAction* Send1 = nullptr;
  QAction* Disconnect1 = nullptr;
  // The menus and bars of the tools, each a class that holds its items:
  // Line, Transfer and View; the fields below the screen, the F-key macros,
  // the text log and the plot.
  std::unique_ptr<TDeviceItem> DeviceItem;  // the COM menu's "Device..."
  std::unique_ptr<TLineMenu> LineMenu;
  std::unique_ptr<TTransferMenu> TransferMenu;
  std::unique_ptr<TViewMenu> ViewMenu;
  std::unique_ptr<TFieldBars> FieldBars;
  std::unique_ptr<TMacroKeys> MacroKeys;
  std::unique_ptr<TTextLogItem> TextLogItem;
  std::unique_ptr<TPlotItem> PlotItem;
  std::unique_ptr<TScriptItem> ScriptItem;  // Transfer > "Run script..."
  // The window's client area: the view draws the screen here. Made first, so
  // that the view can take it.
  TPaintArea* ClientArea = new TPaintArea(this);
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
  TKeyPreview* KeyPreview = nullptr;

  // ---------------------------------------------------------------- the session and the view
  // What the session and the view tell the window; what happens on the
  // port; what is shown.
  TFormLink FLink{*this};
  TPortSession FSession{FLink};
  TTerminalView FView{FLink, *ClientArea};

  // ---------------------------------------------------------------- fields
  // The start values below are the defaults; the settings file may replace the
  // options during construction.
  // The baud text and port name in force once the settings were read; at close
  // SaveSettings writes whichever of the port object's two differs.
  char FBaudName[32] = {};
  char FPortName[32] = {};
  std::unique_ptr<TComPort>& FPort = FSession.FPort;  // from construction until FormClose
  std::uint16_t& FSendChunk = FSession.FSendChunk;
  std::int32_t FEcho = 0;
  std::int32_t& FHex = FView.FHex;
  std::int32_t& FSendDelay = FSession.FSendDelay;
  std::int32_t& FFontSize = FView.FFontSize;
  std::int32_t& FCaretHeight = FView.FCaretHeight;
  // CTSCTRL as the settings file gave it; the port's line settings hold the
  // handshake in force.
  std::int32_t FCtsFlow = 1;
  std::int32_t& FLines = FView.FLines;
  QString FStatusText;
  // A short note shown in place of the status text for a few seconds (a bad
  // macro); the status text itself stays the port's.
  QString FStatusNote;
  std::int32_t FInTick = 0;
  HANDLE& FSendFile = FSession.FSendFile;
  // The buffers live until FormClose; their contents are never read before
  // they are written.
  std::unique_ptr<BYTE[]>& FSendBuffer = FSession.FSendBuffer;
  HANDLE& FCaptureFile = FSession.FCaptureFile;
  std::unique_ptr<BYTE[]>& FReceiveBuffer = FSession.FReceiveBuffer;
  std::int32_t FLastDSR = 0;
  std::int32_t FLastCTS = 0;
  std::int32_t FLastDCD = 0;
  DWORD& FSendSize = FSession.FSendSize;
  DWORD& FSentBytes = FSession.FSentBytes;
  std::int32_t& FCaretHideCount = FView.FCaretHideCount;
  std::int32_t& FCellHeight = FView.FCellHeight;  // 0 until ApplyFontMetrics
  std::int32_t& FCellWidth = FView.FCellWidth;
  std::int32_t& FAnsi = FView.FAnsi;
  // The screen of the text modes; its fields are the store (FCells), the
  // cursor (FCursor) and the interpreter's state (FEscState, FEscParam1,
  // FEscParam2).
  TTextScreen& FTextScreen = FView.FTextScreen;
  // The settings as the file gave them with the command line's overrides
  // folded in, which SaveSettings compares with what is in force at close.
  TSettings FRead;
  // What the command line asked of this run.
  TStartOptions FStart;

  // ---------------------------------------------------------------- lifecycle (app/)
  void FormClose(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  HWND Handle();

  // ---------------------------------------------------------------- poll tick and keys (app/)
  void Timer1Timer(TObject* Sender);
  void RxNotifyRxChar();
  // The tick's pace (app/TickPace.cpp). PaceTick, at a tick's end: Timer1
  // stays awake while bytes moved or the session is busy, else sleeps.
  // WakeTick: something starts that the tick drives.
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
  // A character typed with Alt in the emulation: ESC and the character.
  bool FormAltChar(char32_t Key);
  void SendTyped(const char* bytes, std::size_t count);

  // ---------------------------------------------------------------- commands (app/)
  void ChangePort(const char* name);
  void ChangeBaud(const char* rate);
  // Asks for a rate not in the menu (a whole number) and changes to it.
  void BaudOther1Click(TObject* Sender);
  void NCOM1Click(TObject* Sender);
  void NCOM2Click(TObject* Sender);
  void NCOM3Click(TObject* Sender);
  void NCOM4Click(TObject* Sender);
  void NCOM5Click(TObject* Sender);
  void NCOM6Click(TObject* Sender);
  void NCOM7Click(TObject* Sender);
  void NCOM8Click(TObject* Sender);
  void NCOM9Click(TObject* Sender);
  // Closes the port and opens it under name, with the timer, status text,
  // error box, enabling and check marks that follow.
  void SwitchPort(const char* name);
  // The Baud menu's item of a rate text, or nullptr when the menu has none.
  QAction* RateItem(const char* rate) const;
  void ToggleDTRClick(TObject* Sender);
  void ToggleRTSClick(TObject* Sender);
  void HexBtnClick(TObject* Sender);
  void EchobtnClick(TObject* Sender);
  void Disconnect1Click(TObject* Sender);
  void UpdateToggleButtons();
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

  // ---------------------------------------------------------------- the screen (app/Screen.cpp:
  // the view's) The caret to the shown screen's cursor.
  void PlaceCaret();
  void PaintScreen();
  void FormPaint(TObject* Sender);
  void UpdateScreenClick(TObject* Sender);
  void ApplyFontMetrics();
  void CaretOff();
  void CaretOn();

  // ---------------------------------------------------------------- shortcuts (app/)
  // The keys of the view and the clipboard; true when Key was one of them.
  bool TerminalShortcut(unsigned short Key, TShiftState Shift);

  // ---------------------------------------------------------------- transfers (app/Transfers.cpp:
  // the session's) Stops what owns the port's output, or asks for a file to send.
  void SendaFileClick(TObject* Sender);
  void StopSending();
  std::uint16_t SendChunkSize();
  void ReceFileBtnClick(TObject* Sender);
  void StopCapture();
  // Pasting: text goes to the port as typed characters, through the output
  // queue over as many ticks as it needs.
  void PasteText(const QString& text);
  // What runs on the port shows on the send and capture controls.
  void ShowRunning(TRunning what);

  // ---------------------------------------------------------------- everyday tools (app/Tools.cpp)
  // The keys of the tools, before any other: true when Key was one of them.
  bool ToolKey(unsigned short Key, TShiftState Shift);
  // Bytes of the send-bytes line or a macro go out as typed keys, with their
  // echo.
  void SendBytesAsTyped(const QByteArray& bytes);
  // How quoted text in the send-bytes syntax becomes bytes now.
  TTextBytes TypedEncoding() const;

  // ---------------------------------------------------------------- settings (app/Settings.cpp)
  // port has room for kPortNameText characters, baud for 8. The values go
  // to the window, the session and the view.
  void LoadSettings(char* baud, char* port);
  void SaveSettings();
  // The command line's device in place of the settings' port (port has room
  // for kPortNameText characters), once the port map is loaded; and the
  // capture, text log and script it asks for, once the port is open
  // (app/StartOptions.cpp).
  void ApplyStartDevice(char* port);
  void StartRequested();

  // ---------------------------------------------------------------- size (app/WindowSize.cpp)
  // The window's outer size, as the toolkit's Width and Height.
  int FormWidth() const;
  int FormHeight() const;
  void SetFormWidth(int width);
  void SetFormHeight(int height);
  // The window's height for the panel, the bars and the plot shown below the
  // screen, its width for the timestamps gutter.
  void FitFieldBars();
  void FitGutter();
  // Places the window inside the desktop's work area, centred when asked.
  void KeepOnWorkArea(bool centre);
  // The window's size for a screen of columns by rows, and the screen's size
  // for the window's: whole cells, within the screen's range.
  QSize FormSizeFor(int columns, int rows) const;
  // True when the screen's size changed.
  bool FitScreenToWindow();
  // View > "Reset size": the default screen, the window sized for it.
  void ResetScreenSize();
  // Zoom: the font a size larger (step 1) or smaller (-1), or back to the
  // default (0); the screen keeps its columns and rows, the window follows.
  void Zoom(int step);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The components, by where they stand: menu bar, client area with the
  // button panel and status bar, then timer and keys.
  void CreateComponents();
  void CreateMenus();
  void CreatePanel(QWidget* central);
  void CreateStatusBar(QWidget* central);
  // The Baud menu (app/RateMenu.cpp): the rates, then "Other...".
  void CreateBaudMenu();
  // The tools (app/Tools.cpp), once the client area stands.
  void CreateTools(QWidget* central);
  // Gives back the port, the transfer files, the caret and the buffers, once:
  // from FormClose, which saves the settings first, or from the destructor of
  // a form that was never closed, which saves nothing.
  enum class TRelease { Close, Discard };
  void Release(TRelease how);
  // The client area's mouse: the view's, but for the middle button's paste.
  void ConnectMouse();
  // A font that makes the window too large for the desktop is made smaller
  // (app/WindowSize.cpp).
  void FitFontToWorkArea();
  bool FClosed = false;
  // The window's height as ApplyFontMetrics last sized it, or as designed when
  // it did not: the button panel's 5 pixels are added to this, not to the
  // current height, so repeated activations keep the height. 0 until the first
  // ApplyFontMetrics.
  int FBaseHeight = 0;
  int FBaseWidth = 0;  // the same for the width, without the timestamps gutter
  // The screen the base was given for, and the window's size as designed
  // (the default screen at the default font).
  int FBaseColumns = 0;
  int FBaseLines = 0;
  QSize FBaseCell;
  int FBaseFontSize = 0;
  QSize FDesignSize;
  // The user resized the window (or reset its size): COLUMNS and LINES are
  // written at close.
  bool FUserSized = false;
  // The user zoomed: FONTSIZE is written at close.
  bool FFontChosen = false;
  // The window is being resized to fit the screen: the screen stays.
  bool FSettingSize = false;
  void SetFormSize(QSize size);
  // The least size: the smallest screen.
  void UpdateMinimumSize();
};

extern TMainForm* MainForm;
