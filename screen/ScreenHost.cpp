// TTerminalView: its screens. Bytes fed to the screen shown (and, in the
// emulation, to the emulator behind the hex view), the modes each block
// takes, the rows that leave the shown screen's top kept in the scrollback,
// the caret at its cursor, the emulation's replies handed to the host and its
// bell sounded.
#include "screen/TerminalView.h"

#include "screen/VtermScreen.h"
#include "win32/cp1252.h"

#include <algorithm>

namespace {

// The simple beep of the bell.
constexpr UINT kBellBeep = 0xFFFFFFFF;

// The text's characters through add, each line break (LF, CR LF or CR) as
// lineEnd.
template <typename Add>
std::string LineBreaksAs(const QString& text, const char* lineEnd, Add add) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  bool afterCr = false;
  for (const char32_t ch : text.toUcs4()) {
    const bool lineFeed = ch == U'\n';
    if (lineFeed && afterCr) {  // the LF of CR LF: the CR stood for the break
      afterCr = false;
      continue;
    }
    afterCr = ch == U'\r';
    if (lineFeed || afterCr) {
      bytes += lineEnd;
    } else {
      add(ch, bytes);
    }
  }
  return bytes;
}

}  // namespace

std::string PasteBytes(const QString& text, const char* lineEnd) {
  return LineBreaksAs(text, lineEnd, [](char32_t ch, std::string& bytes) {
    if (const int byte = UnicodeToCp1252(ch); byte >= 0) bytes += static_cast<char>(byte);
  });
}

std::string PasteUtf8Bytes(const QString& text, const char* lineEnd) {
  return LineBreaksAs(text, lineEnd, [](char32_t ch, std::string& bytes) {
    bytes += QString::fromUcs4(&ch, 1).toStdString();
  });
}

TTerminalView::TTerminalView(TTerminalViewHost& host, TPaintArea& area)
    : FHost(host), FArea(area) {}

TTerminalView::~TTerminalView() = default;

void TTerminalView::Start(int keptRows) {
  FScrollback.SetCapacity(keptRows);
  if (FAnsi == 2) {
    FVtermScreen =
        std::make_unique<TVtermScreen>(static_cast<TTerminalHost&>(*this), FLines, FColumns);
    if (FHex == 0) FScreen = FVtermScreen.get();
  }
  ApplyModes();
}

HWND TTerminalView::Handle() {
  return FArea.Handle();
}

TTerminalBackend& TTerminalView::Backend() {
  if (FVtermScreen != nullptr) return *FVtermScreen;
  return FTextScreen;
}

const TTerminalBackend& TTerminalView::Backend() const {
  if (FVtermScreen != nullptr) return *FVtermScreen;
  return FTextScreen;
}

// The fields are the modes: a setting changed anywhere applies from the next
// block on. While the emulation runs, the text screen is its hex view and
// carries out no sequences.
void TTerminalView::ApplyModes() {
  FColumns = std::clamp(FColumns, kMinColumns, kMaxColumns);
  FLines = std::clamp(FLines, 1, kMaxLines);
  FTextScreen.Resize(FColumns, FLines);
  FTextScreen.FHex = FHex;
  FTextScreen.FAnsi = FVtermScreen != nullptr ? 0 : FAnsi;
  FTextScreen.FImplicitCR = FImplicitCR ? 1 : 0;
  if (FVtermScreen != nullptr) {
    FVtermScreen->Resize(FColumns, FLines);
    FVtermScreen->SetImplicitCr(FImplicitCR);
    FVtermScreen->SetClassicColours(FClassicColours);
  }
  FRowTimes.ClearFrom(FLines);
  FViewOffset = std::min(FViewOffset, FScrollback.Count());
}

void TTerminalView::SetClassicColours(bool on) {
  FClassicColours = on;
  ApplyModes();
  PaintScreen();
}

void TTerminalView::Resize(int columns, int rows) {
  FColumns = columns;
  FLines = rows;
  ApplyModes();
  FSelecting = false;
  PaintScreen();
}

void TTerminalView::SetMode(std::int32_t ansi) {
  FAnsi = ansi;
  FTextScreen.Clear();
  FRowTimes.Clear();
  if (FAnsi == 2) {
    FVtermScreen =
        std::make_unique<TVtermScreen>(static_cast<TTerminalHost&>(*this), FLines, FColumns);
  } else {
    FVtermScreen.reset();
  }
  ApplyModes();
  FArea.setMouseTracking(false);
  ScrollViewTo(0);
  ShowScreen(FVtermScreen != nullptr && FHex == 0
                 ? static_cast<TTerminalBackend*>(FVtermScreen.get())
                 : &FTextScreen);
}

// Hex and echo apply to later bytes only: the text modes are not redrawn. In
// the emulation hex mode is a view of its own: switched on it shows, from a
// blank screen, what arrives as hex while the emulator goes on being fed;
// switched off it shows the program's screen as it is by then.
void TTerminalView::SetHex(std::int32_t hex) {
  FHex = hex;
  if (FVtermScreen == nullptr) return;
  ApplyModes();
  ScrollViewTo(0);
  if (FHex != 0) {
    FTextScreen.Clear();
    ShowScreen(&FTextScreen);
  } else {
    ShowScreen(FVtermScreen.get());
  }
}

void TTerminalView::Feed(const BYTE* bytes, std::size_t count, int received) {
  ApplyModes();
  if (received != 0) BeginRowTimes();
  if (FVtermScreen == nullptr) {
    FTextScreen.Feed(bytes, count, received);
  } else {
    // The hex view shows what comes while the emulator goes on being fed, so
    // that leaving it shows the program's screen as it is by then.
    if (FHex != 0) FTextScreen.Feed(bytes, count, received);
    FVtermScreen->Feed(bytes, count, received);
    FArea.setMouseTracking(FVtermScreen->WantsMotion());
  }
  if (received != 0) EndRowTimes();
}

void TTerminalView::NewLine() {
  ApplyModes();
  if (FVtermScreen != nullptr) {
    const BYTE newLine[] = {'\r', '\n'};
    FVtermScreen->Feed(newLine, sizeof newLine, 0);
  }
  if (FVtermScreen == nullptr || FHex != 0) FTextScreen.CursorToNextLine();
}

std::string TTerminalView::PasteBytes(const QString& text, const char* lineEnd) {
  TTerminalBackend& backend = Backend();
  std::string bytes =
      backend.Utf8() ? ::PasteUtf8Bytes(text, lineEnd) : ::PasteBytes(text, lineEnd);
  const std::string start = backend.PasteStart();
  if (bytes.empty() || start.empty()) return bytes;
  // Text that holds the closing mark would end the bracket early and reach
  // the program as typed: the mark is taken out of the text.
  const std::string end = backend.PasteEnd();
  for (std::size_t at; (at = bytes.find(end)) != std::string::npos;) bytes.erase(at, end.size());
  return start + bytes + end;
}

void TTerminalView::PlaceCaret() {
  const TCursor cursor = FScreen->Cursor();
  SetCaretPos(ScreenLeft() + cursor.column * FCellWidth, FCellHeight + cursor.row * FCellHeight);
}

void TTerminalView::ShowScreen(TTerminalBackend* screen) {
  FScreen = screen;
  CursorMoved(*screen);
  PaintScreen();
}

TCell* TTerminalView::RowScrollingOff(const TTerminalBackend& screen, int columns) {
  // Only the rows of the screen shown are kept. A view that is back moves
  // with the rows, so it goes on showing the same ones.
  if (&screen != FScreen) return nullptr;
  TCell* slot = FScrollback.PushSlot(columns, RowLeavingTime());
  if (FViewOffset > 0) FViewOffset = std::min(FViewOffset + 1, FScrollback.Count());
  return slot;
}

bool TTerminalView::RowComingBack(const TTerminalBackend& screen, TCell* cells, int columns) {
  if (&screen != FScreen) return false;
  const TCell* kept = nullptr;
  int width = 0;
  TRowTime time = kNoRowTime;
  if (!FScrollback.Pop(&kept, &width, &time)) return false;
  width = std::min(width, columns);
  std::copy(kept, kept + width, cells);
  std::fill(cells + width, cells + columns, TCell{' ', kColorReceived, kColorBackground});
  FRowTimes.ScrollDown(time);
  FViewOffset = std::min(FViewOffset, FScrollback.Count());
  return true;
}

// The caret follows the cursor; while the program hides the cursor the view
// gives the caret up, as it does while it is back.
void TTerminalView::CursorMoved(const TTerminalBackend& screen) {
  if (&screen != FScreen) return;
  const bool shown = screen.Cursor().visible;
  if (shown == FCursorShown) {
    PlaceCaret();
    return;
  }
  FCursorShown = shown;
  if (!shown) {
    DropCaret();
  } else if (FActive) {
    CreateCaretAtCursor();
  }
}

void TTerminalView::Reply(const TTerminalBackend& screen, const char* bytes, std::size_t count) {
  FHost.SendReply(bytes, count);
}

void TTerminalView::Bell(const TTerminalBackend& screen) {
  MessageBeep(kBellBeep);
}
