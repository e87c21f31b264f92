// TMainForm: the terminal's one window. It holds the whole state of the
// terminal, owns the port object and the two buffers, and its member functions
// are the poll tick, the key handlers, the commands, the status bar, the screen
// (screen/), the transfers (transfer/) and the settings (settings/). Components
// and fields are public so that tests can read them.
#pragma once

#include <windows.h>

#include "port/ComPort.h"
#include "vcl/dialogs.h"
#include "vcl/key_preview.h"
#include "vcl/main_menu.h"
#include "vcl/paint_area.h"
#include "vcl/speed_button.h"
#include "vcl/status_bar.h"

#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class QAction;
using TObject = QObject;

// Cell marks: the low byte of a cell is its character.
constexpr std::uint16_t cfReceived = 0x100;
constexpr std::uint16_t cfHexDigit = 0x200;
constexpr std::uint16_t kBlankCell = 0x0020;
constexpr int kColumns = 80;
constexpr int kCellCount = 4000;
constexpr int kSendBufferSize = 32768;
constexpr int kReceiveBufferSize = 33792;
// The working port name of start-up: one character more than TComPort::FName
// holds, so that a longer name in the settings shows as too long.
constexpr int kPortNameText = sizeof(TComPort::FName) + 1;

// The states of the escape-sequence interpreter (FEscState).
enum TEscState : std::int32_t {
  esNormal = 0,   // outside a sequence
  esEscape = 1,   // after ESC
  esParam1 = 2,   // after ESC [, in the first parameter
  esParam2 = 3,   // in the second parameter
  esIgnored = 4,  // in a third or later parameter
  esPrivate = 5,  // after ESC [ and one of "<", "=", ">", "?": a private sequence
};

// Set while PaintScreen draws, for the whole program: a nested PaintScreen
// returns without drawing.
extern int ScreenPainting;

class TMainForm : public QMainWindow {
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---------------------------------------------------------------- components
  TMainMenu* MainMenu1;
  QMenu* COM1;
  QAction *COM11, *COM21, *COM31, *COM41, *COM51, *COM61, *COM71, *COM81, *COM91;
  QMenu* Baud1;
  QAction *N12002, *N24002, *N48002, *N96002, *N192002, *N384002, *N576002, *N1152002,
      *N2304002;
  QAction* Send1;
  QAction* Disconnect1;
  TPaintArea* ClientArea;  // the window's client area: the screen is drawn here
  QFrame* Panel1;
  TSpeedButton* SendaFile;
  TSpeedButton* ToggleDTR;
  TSpeedButton* ToggleRTS;
  TSpeedButton* HexBtn;
  TSpeedButton* Echobtn;
  TSpeedButton* ReceFileBtn;
  TStatusBar* StatusBar;
  QTimer Timer1;
  TOpenDialog OpenDialog1;
  TSaveDialog OpenReceFile;
  TKeyPreview* KeyPreview;

  // ---------------------------------------------------------------- fields
  char FBaudName[32];
  char FPortName[32];
  TComPort* FPort;
  std::uint16_t FSendChunk;
  std::int32_t FEcho;
  std::int32_t FHex;
  std::int32_t FSendDelay;
  std::int32_t FFontSize;
  std::int32_t FCaretHeight;
  std::int32_t FCtsFlow;
  std::int32_t FLines;
  QString FStatusText;
  std::int32_t FInTick;
  std::uint16_t FCells[kCellCount];
  std::int32_t FCursor;
  HANDLE FSendFile;
  BYTE* FSendBuffer;
  HANDLE FCaptureFile;
  BYTE* FReceiveBuffer;
  std::int32_t FLastDSR;
  std::int32_t FLastCTS;
  std::int32_t FLastDCD;
  std::int32_t FLastDetached;  // the port's Detached as the status text last showed it
  DWORD FSendSize;
  DWORD FSentBytes;
  std::int32_t FCaretHideCount;
  std::int32_t FCellHeight;
  std::int32_t FCellWidth;
  std::int32_t FAnsi;
  std::int32_t FEscState;
  std::int32_t FEscParam1;
  std::int32_t FEscParam2;

  // ---------------------------------------------------------------- lifecycle (app/)
  void FormClose(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  HWND Handle();

  // ---------------------------------------------------------------- poll tick and keys (app/)
  void Timer1Timer(TObject* Sender);
  void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormKeyUp(TObject* Sender, unsigned short& Key, TShiftState Shift);

  // ---------------------------------------------------------------- commands (app/)
  void ChangePort(const char* name);
  void ChangeBaud(const char* rate);
  void NCOM1Click(TObject* Sender);
  void NCOM2Click(TObject* Sender);
  void NCOM3Click(TObject* Sender);
  void NCOM4Click(TObject* Sender);
  void NCOM5Click(TObject* Sender);
  void NCOM6Click(TObject* Sender);
  void NCOM7Click(TObject* Sender);
  void NCOM8Click(TObject* Sender);
  void NCOM9Click(TObject* Sender);
  void N12001Click(TObject* Sender);
  void N24001Click(TObject* Sender);
  void N48001Click(TObject* Sender);
  void N96001Click(TObject* Sender);
  void N192001Click(TObject* Sender);
  void N384001Click(TObject* Sender);
  void N576001Click(TObject* Sender);
  void N1152001Click(TObject* Sender);
  void N2304001Click(TObject* Sender);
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
  void BuildStatusText();
  void StatusBarDrawPanel(TStatusBar* Bar, TStatusPanel& Panel, const QRect& Rect);
  int ModemStateChanged();

  // ---------------------------------------------------------------- screen store (screen/)
  std::int32_t NextCell();
  void ScrollUp(int startOfLine);
  void ScrollUpOnly();
  void ScrollDown();
  void CursorToColumn(std::int32_t n);
  void CursorDown();
  void CursorUp();
  void CursorForward(std::int32_t n);
  void CursorTo(std::int32_t column, std::int32_t row);
  void EraseToLineEnd();
  void EraseToLineStart();
  void EraseLine();
  void EraseToScreenStart();
  void EraseToScreenEnd();
  void EraseScreen();
  void PlaceCaret();

  // ---------------------------------------------------------------- escape sequences, output (screen/)
  int EscFeed(BYTE byte);
  int OutputChar(BYTE byte, int received);

  // ---------------------------------------------------------------- painting (screen/)
  void PaintScreen();
  void FormPaint(TObject* Sender);
  void UpdateScreenClick(TObject* Sender);
  void ApplyFontMetrics();
  void CaretOff();
  void CaretOn();

  // ---------------------------------------------------------------- transfers (transfer/)
  void SendaFileClick(TObject* Sender);
  void OpenSendFile(const char* path);
  void StopSending();
  std::uint16_t SendChunkSize();
  void SendStep();
  void ReceFileBtnClick(TObject* Sender);
  void OpenCaptureFile(const char* path);
  void StopCapture();
  void CaptureStep(DWORD n);

  // ---------------------------------------------------------------- settings (settings/)
  // port has room for kPortNameText characters, baud for 8.
  void LoadSettings(char* baud, char* port);
  void SaveSettings();
  // Hands the "PORTS" section of the settings file to the platform.
  void LoadPortMap();

  // The window's outer size, as the toolkit's Width and Height.
  int FormWidth() const;
  int FormHeight() const;
  void SetFormWidth(int width);
  void SetFormHeight(int height);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateComponents();
  void DrawCells();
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
  // A digit of the first escape parameter has come since ESC [: a marker byte
  // after it no longer opens a private sequence.
  bool FEscDigitSeen = false;
};

extern TMainForm* MainForm;

// The base name of a path: the last non-empty piece between separators.
QString BaseName(const char* path);
// The settings file's path: the current directory + "/vellix.ini". False when
// it does not fit in MAX_PATH.
bool SettingsPath(char* path);
