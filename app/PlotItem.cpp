#include "app/PlotItem.h"

#include "app/MainDlg.h"
#include "app/MenuItems.h"
#include "plot/PlotPane.h"
#include "vcl/colors.h"
#include "vcl/work_area.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

static_assert(kDefaultPlotSamples == TSampleStore::kDefaultCapacity);

TPlotItem::TPlotItem(TMainForm& form, QWidget* central) : FForm(form), FLastTick(GetTickCount()) {
  QMenu* view = FForm.ViewMenu->View1;
  view->addSeparator();
  Plot1 = AddCheckItem(view, QStringLiteral("Plot\tCtrl+Shift+P"), [this] { Plot1Click(); });
  ExportPlotCsv1 =
      AddItem(view, QStringLiteral("&Export plot CSV..."), [this] { Pane->ExportCsv(); });
  SavePlotImage1 =
      AddItem(view, QStringLiteral("Save plot image..."), [this] { Pane->SaveImage(); });

  Pane = new TPlotPane(Recorder, central);
  Pane->setObjectName(QStringLiteral("PlotPane"));
  // Its controls' labels on the button face, as in the bars, not on the
  // window's black.
  Pane->setAutoFillBackground(true);
  Pane->setPalette(FacePalette(Pane->palette()));
  Pane->hide();
  auto* layout = static_cast<QVBoxLayout*>(central->layout());
  layout->insertWidget(layout->indexOf(FForm.Panel1), Pane);

  // The pane's fields take the keys they are typed into; the key preview
  // then leaves them alone, and its Ctrl+Shift+P with them. Escape there
  // gives the keys back to the screen, as in the bars.
  auto others = std::move(FForm.KeyPreview->OnOwnKeys);
  FForm.KeyPreview->OnOwnKeys = [this, others](QWidget* target) {
    return (others && others(target)) || Pane->isAncestorOf(target);
  };
  auto* toggle = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+P")), Pane);
  toggle->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(toggle, &QShortcut::activated, Pane, [this] { Plot1Click(); });
  auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), Pane);
  leave->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(leave, &QShortcut::activated, Pane, [this] { FForm.ClientArea->setFocus(); });
}

// The pane is a child of the window and would outlive the recorder it draws.
TPlotItem::~TPlotItem() {
  delete Pane;
}

void TPlotItem::Plot1Click() {
  SetShown(!Shown());
}

bool TPlotItem::Shown() const {
  return Pane->isVisibleTo(&FForm);
}

int TPlotItem::PaneHeight() const {
  return Shown() ? Pane->minimumHeight() : 0;
}

void TPlotItem::SetShown(bool shown) {
  Plot1->setChecked(shown);
  if (shown == Shown()) return;
  const bool hadFocus = Pane->isAncestorOf(QApplication::focusWidget());
  Pane->setVisible(shown);
  FForm.FitFieldBars();
  FForm.KeepOnWorkArea(false);
  if (hadFocus) FForm.ClientArea->setFocus();
}

void TPlotItem::Feed(const BYTE* bytes, DWORD count) {
  const DWORD now = GetTickCount();
  FClockMs += static_cast<DWORD>(now - FLastTick);  // unsigned: right across the wrap
  FLastTick = now;
  Recorder.Feed(bytes, count, FClockMs);
}

int TPlotItem::FitHeight(int rest) {
  if (!Shown()) return 0;
  int height = Pane->sizeHint().height();
  const QRect area = WorkAreaRect(&FForm);
  if (!area.isEmpty()) {
    const int frame = FForm.frameGeometry().height() - FForm.height();
    height = std::clamp(area.height() - frame - rest, kMinPaneHeight, height);
  }
  Pane->setFixedHeight(height);
  return height;
}
