// TMainForm: components, construction, close, activation and the window's size.
#include "app/MainDlg.h"
#include "vcl/font_faces.h"

#include "app/MenuItems.h"
#include "vcl/button_panel.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

TMainForm* MainForm = nullptr;

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(50);
constexpr int kDesignClientWidth = 735;
constexpr int kDesignClientHeight = 453;
constexpr int kPanelHeight = 33;
constexpr int kStatusBarHeight = 19;
constexpr int kStatusTextMinWidth = 150;
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 25;

// The form's and the panels' font: "MS Sans Serif", 11 pixels high.
QFont DialogFont() {
  QFont font;
  SelectFace(font, QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  return font;
}

// A terminal with a red received line and a green prompt: the pictures
// installed for the desktop's launcher, built in as a resource.
QIcon TerminalIcon() {
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/32x32/apps/brakmo-terminal.png"));
  icon.addFile(QStringLiteral(":/icons/128x128/apps/brakmo-terminal.png"));
  return icon;
}

}  // namespace

TMainForm::TMainForm(const TStartOptions& options, QWidget* parent)
    : QMainWindow(parent), FStart(options) {
  CreateComponents();

  // The settings may replace the port name and the baud text. The port name
  // has room for one character more than the port object keeps, so that a
  // longer name reaches it as too long rather than cut to another port's name.
  char port[kPortNameText] = "COM2";
  char baud[32] = "115200";
  LoadSettings(baud, port);
  // The port names the settings map to devices must be known before the
  // first open, and before a device of the command line is looked up.
  LoadPortMap();
  ApplyStartDevice(port);
  // A name too long for FPortName is cut here as in the port object, so the
  // two still compare equal at close.
  std::snprintf(FPortName, sizeof FPortName, "%s", port);
  std::snprintf(FBaudName, sizeof FBaudName, "%s", baud);

  FPort->SetPortName(port);
  FPort->SetBaudName(baud);
  FSendChunk = SendChunkSize();
  FPort->SetLine(FRead.LineKeys.Line);
  const bool opened = FSession.Open();

  // The error box comes before the window is shown.
  BuildStatusText();
  if (!opened) ShowOpenError(FPort->LastError());

  UpdateToggleButtons();
  CheckBaudItems(baud);
  CheckPortItems(port);
  ViewMenu->CheckModeItems();
  ViewMenu->CheckViewItems();
  // The screen of the mode set: the emulation's, or its hex view.
  FView.Start(FRead.ScrollbackRows);
  EnablePortControls();

  // Cell size, caret height and, for a non-default screen, the window size.
  ApplyFontMetrics();

  // The timer polls an open port only; a menu choice that opens one starts it.
  if (opened) Timer1.start();
  StartRequested();

  // Centred on the desktop, never beyond it.
  KeepOnWorkArea(true);
}

TMainForm::~TMainForm() {
  // A form destroyed without a close (a test) still gives back what it holds.
  Release(TRelease::Discard);
}

void TMainForm::Release(TRelease how) {
  if (FClosed) return;
  FClosed = true;
  Timer1.stop();
  NextTick.stop();
  // A script ends first: nothing it does reaches the session any more.
  ScriptItem->Discard();
  // The transfer files close before the port they run on.
  FSession.StopAll(QStringLiteral("the window was closed"));
  if (how == TRelease::Close) SaveSettings();
  FPort.reset();  // drops DTR and RTS and closes the device
  // A close destroys the caret in any case; a form destroyed without one only
  // when it is active and so holds the thread's caret.
  if (how == TRelease::Close || FView.FActive) DestroyCaret();
  FSendBuffer.reset();
  FReceiveBuffer.reset();
}

void TMainForm::CreateComponents() {
  UpdateCaption();
  setWindowIcon(TerminalIcon());
  setFont(DialogFont());
  CreateMenus();

  // The client area: the screen on black, below it the button panel and the
  // status bar.
  auto* central = new QWidget(this);
  central->setAutoFillBackground(true);
  QPalette black = central->palette();
  black.setColor(QPalette::Window, Qt::black);
  central->setPalette(black);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setCentralWidget(central);

  ClientArea->setParent(central);
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  ClientArea->Canvas.SetFontName(QStringLiteral("MS Sans Serif"));
  ClientArea->Canvas.SetFontPixelHeight(11);
  ClientArea->Canvas.SetFontColor(clRed);
  ClientArea->OnPaint = [this] { FormPaint(this); };
  ConnectMouse();
  layout->addWidget(ClientArea, 1);
  // The form's keyboard focus is its client area: the menu bar hands the keys
  // back there when a menu is done with them.
  setFocusProxy(ClientArea);
  ClientArea->setFocus();

  CreatePanel(central);
  layout->addWidget(Panel1);
  CreateStatusBar(central);
  layout->addWidget(StatusBar);

  Timer1.setInterval(kTickInterval);
  Timer1.stop();
  Timer1.OnTimer = [this] { Timer1Timer(this); };
  NextTick.setSingleShot(true);
  NextTick.setTimerType(Qt::PreciseTimer);
  // The ticks that follow at once belong to Timer1: none once it stopped. Each
  // starts Timer1's 50 ms afresh, so that Timer1 does not fall due during it
  // and run a second tick straight after, ahead of the keys that waited.
  connect(&NextTick, &QTimer::timeout, this, [this] {
    if (!Timer1.isActive()) return;
    Timer1.Wake();
    Timer1Timer(this);
  });
  StatusNoteTimer.setSingleShot(true);
  connect(&StatusNoteTimer, &QTimer::timeout, this, [this] { EndStatusNote(); });
  RxNotify.OnRxChar = [this] { RxNotifyRxChar(); };
  RxNotify.OnModemChange = [this] { RxNotifyModemChange(); };

  KeyPreview = new TKeyPreview(this);  // owned by the form
  KeyPreview->OnKeyDown = [this](unsigned short& key, TShiftState shift) {
    FormKeyDown(this, key, shift);
  };
  KeyPreview->OnKeyPress = [this](char& key) { FormKeyPress(this, key); };
  KeyPreview->OnWideChar = [this](char32_t key) { return FormWideChar(key); };
  KeyPreview->AltKeysTyped = [this] { return &FView.Backend() != &FTextScreen; };
  KeyPreview->OnAltChar = [this](char32_t key) { return FormAltChar(key); };
  KeyPreview->OnKeyUp = [this](unsigned short& key, TShiftState shift) {
    FormKeyUp(this, key, shift);
  };
  CreateTools(central);

  // The designed client area below the menu bar; the user may resize it.
  resize(kDesignClientWidth, kDesignClientHeight + MainMenu1->sizeHint().height());
}

void TMainForm::CreateMenus() {
  MainMenu1 = new TMainMenu(this);
  setMenuBar(MainMenu1);

  // The port items' check marks belong to the commands (MenuItems.h).
  const struct {
    QAction** action;
    const char* caption;
    void (TMainForm::*handler)(TObject*);
  } portItems[] = {
      {&COM11, "COM&1", &TMainForm::NCOM1Click}, {&COM21, "COM&2", &TMainForm::NCOM2Click},
      {&COM31, "COM3", &TMainForm::NCOM3Click},  {&COM41, "COM4", &TMainForm::NCOM4Click},
      {&COM51, "COM5", &TMainForm::NCOM5Click},  {&COM61, "COM6", &TMainForm::NCOM6Click},
      {&COM71, "COM7", &TMainForm::NCOM7Click},  {&COM81, "COM8", &TMainForm::NCOM8Click},
      {&COM91, "COM9", &TMainForm::NCOM9Click},
  };
  COM1 = MainMenu1->addMenu(QStringLiteral("&COM"));
  for (const auto& item : portItems) {
    const auto handler = item.handler;
    *item.action = AddCheckItem(COM1, QString::fromLatin1(item.caption),
                                [this, handler] { (this->*handler)(this); });
  }
  DeviceItem = std::make_unique<TDeviceItem>(*this);
  CreateBaudMenu();

  Send1 = MainMenu1->addAction(QString::fromLatin1(kSendItemCaption));
  connect(Send1, &QAction::triggered, this, [this] { SendaFileClick(this); });
  Disconnect1 = MainMenu1->addAction(QStringLiteral("Disconnect"));
  connect(Disconnect1, &QAction::triggered, this, [this] { Disconnect1Click(this); });
  LineMenu = std::make_unique<TLineMenu>(*this);
  TransferMenu = std::make_unique<TTransferMenu>(*this);
  ViewMenu = std::make_unique<TViewMenu>(*this);
}

// The button panel, hidden until the settings show it; on the narrow window
// of a small font its buttons move and narrow to stay inside it.
void TMainForm::CreatePanel(QWidget* central) {
  Panel1 = new TButtonPanel(central);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(kPanelHeight);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setFont(DialogFont());
  Panel1->setAutoFillBackground(true);
  Panel1->setPalette(FacePalette(Panel1->palette()));

  struct ButtonSpec {
    TSpeedButton** button;
    int left, width;
    const char* caption;
    void (TMainForm::*handler)(TObject*);
  };
  const ButtonSpec buttons[] = {
      {&SendaFile, 356, 150, "Send a file", &TMainForm::SendaFileClick},
      {&ToggleDTR, 10, 38, "DTR", &TMainForm::ToggleDTRClick},
      {&ToggleRTS, 57, 38, "RTS", &TMainForm::ToggleRTSClick},
      {&HexBtn, 104, 38, "Hex", &TMainForm::HexBtnClick},
      {&Echobtn, 151, 38, "Echo", &TMainForm::EchobtnClick},
      {&ReceFileBtn, 198, 150, "Receive to file", &TMainForm::ReceFileBtnClick},
  };
  for (const ButtonSpec& spec : buttons) {
    auto* button = new TSpeedButton(Panel1, spec.left, kButtonTop, spec.width, kButtonHeight,
                                    QString::fromLatin1(spec.caption));
    const auto handler = spec.handler;
    button->OnClick = [this, handler] { (this->*handler)(this); };
    *spec.button = button;
  }
  Panel1->hide();
}

// The status text, the five lamps and the transfer panel, in the order of
// TStatusPanelIndex.
void TMainForm::CreateStatusBar(QWidget* central) {
  StatusBar = new TStatusBar(central);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setFixedHeight(kStatusBarHeight);
  StatusBar->setFont(DialogFont());
  StatusBar->Canvas.SetFontName(QStringLiteral("MS Sans Serif"));
  StatusBar->Canvas.SetFontPixelHeight(11);
  StatusBar->Canvas.SetFontColor(clRed);
  // On the narrow window of a small font the status text gives up room, so
  // that the lamps and the transfer panel still show.
  StatusBar->AddPanel(300, taLeftJustify, psOwnerDraw, QStringLiteral("COMx")).MinWidth =
      kStatusTextMinWidth;
  for (const char* lamp : {"DTR", "RTS", "DSR", "CTS", "DCD"})
    StatusBar->AddPanel(50, taCenter, psOwnerDraw, QString::fromLatin1(lamp));
  StatusBar->AddPanel(50, taCenter, psText, QString());
  StatusBar->OnDrawPanel = [this](TStatusBar* bar, TStatusPanel& panel, const QRect& rect) {
    StatusBarDrawPanel(bar, panel, rect);
  };
}

void TMainForm::FormClose(TObject* Sender) {
  Release(TRelease::Close);
}

void TMainForm::FormActivate(TObject* Sender) {
  ApplyFontMetrics();
  FView.CreateCaretAtCursor();
}

void TMainForm::FormDeactivate(TObject* Sender) {
  CaretOff();
  FView.DropCaret();
  MessageBeep(MB_ICONHAND);
}

HWND TMainForm::Handle() {
  return ClientArea->Handle();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose(this);
  event->accept();
}

void TMainForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !FClosed) {
    // Qt may report the same state twice; each handler runs once per change.
    if (isActiveWindow()) {
      if (!FView.FActive) {
        FView.FActive = true;
        FormActivate(this);
      }
    } else if (FView.FActive) {
      FView.FActive = false;
      FormDeactivate(this);
    }
  }
  QMainWindow::changeEvent(event);
}
