/*
 * Turns the row of controls into calls on the plot area, and writes the samples or the picture to
 * a file. The combo box, the y fields and the Pause button hold the settings: the public setters
 * change these widgets, whose signals carry the change on to FArea, so code and user take the same
 * path. A timer, started and stopped by the show and hide events, asks FArea for each frame. Both
 * exports share WriteFile and differ in the function that fills the file.
 */
#include "plot/PlotPane.h"

#include "plot/PlotArea.h"
#include "plot/PlotCsv.h"
#include "win32/window_handle.h"

#include <windows.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

// Indexed by TXRange, so the order must match the enum and the combo box's items. The first three
// are milliseconds, 60e3 being 60 s; the last counts samples.
constexpr double kRangeSpans[] = {10e3, 60e3, 600e3, TPlotPane::kSampleSpan};

QToolButton* Button(const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  return button;
}

// A y field's limit: nullopt when empty; false when it is no number.
bool ReadLimit(const QLineEdit& field, std::optional<double>* limit) {
  const QString text = field.text().trimmed();
  limit->reset();
  if (text.isEmpty()) return true;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (ok && std::isfinite(value)) *limit = value;
  return limit->has_value();
}

void MarkField(QLineEdit& field, bool good) {
  field.setStyleSheet(good ? QString() : QStringLiteral("QLineEdit { color: #d00000; }"));
}

}  // namespace

TPlotPane::TPlotPane(TPlotRecorder& recorder, QWidget* parent)
    : QWidget(parent), FRecorder(recorder) {
  FArea = new TPlotArea(recorder, this);
  FXRange = new QComboBox(this);
  FXRange->addItems({QStringLiteral("Last 10 s"), QStringLiteral("Last 60 s"),
                     QStringLiteral("Last 10 min"), QStringLiteral("Sample number")});
  FYLow = new QLineEdit(this);
  FYHigh = new QLineEdit(this);
  for (QLineEdit* field : {FYLow, FYHigh}) {
    field->setPlaceholderText(QStringLiteral("auto"));
    field->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0.000000e+00")));
    // textChanged also fires for setText, which is how SetYLimits takes effect.
    connect(field, &QLineEdit::textChanged, this, [this] { ApplyYLimits(); });
  }
  FPause = Button(QStringLiteral("Pause"), this);
  FPause->setCheckable(true);
  QToolButton* exportCsv = Button(QStringLiteral("Export CSV..."), this);
  QToolButton* saveImage = Button(QStringLiteral("Save image..."), this);

  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(4, 2, 4, 2);
  controls->addWidget(new QLabel(QStringLiteral("x:"), this));
  controls->addWidget(FXRange);
  controls->addSpacing(8);
  controls->addWidget(new QLabel(QStringLiteral("y:"), this));
  controls->addWidget(FYLow);
  controls->addWidget(new QLabel(QStringLiteral("to"), this));
  controls->addWidget(FYHigh);
  controls->addSpacing(8);
  controls->addWidget(FPause);
  controls->addStretch(1);
  controls->addWidget(exportCsv);
  controls->addWidget(saveImage);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(controls);
  layout->addWidget(FArea, 1);

  // Connected after addItems, which already made item 0 current, so that change does not call
  // SetXRange while the pane is half built.
  connect(FXRange, &QComboBox::currentIndexChanged, this,
          [this](int index) { SetXRange(static_cast<TXRange>(index)); });
  connect(FPause, &QToolButton::toggled, this, [this](bool on) { FArea->SetPaused(on); });
  connect(exportCsv, &QToolButton::clicked, this, [this] { ExportCsv(); });
  connect(saveImage, &QToolButton::clicked, this, [this] { SaveImage(); });

  FFrameTimer.setInterval(kFrameInterval);
  connect(&FFrameTimer, &QTimer::timeout, this, [this] { FArea->Frame(); });
  FCsvDialog.Options =
      ofOverwritePrompt | ofPathMustExist | ofNoReadOnlyReturn | ofHideReadOnly | ofEnableSizing;
  FCsvDialog.FileName = QStringLiteral("plot.csv");
  FImageDialog.Options = FCsvDialog.Options;
  FImageDialog.FileName = QStringLiteral("plot.png");
  // Item 0 is current already, so this emits no signal and goes straight to FArea->SetX.
  SetXRange(xrLast10s);
}

TPlotPane::~TPlotPane() = default;

void TPlotPane::SetXRange(TXRange range) {
  if (FXRange->currentIndex() != range) FXRange->setCurrentIndex(range);  // comes back here
  FArea->SetX(range == xrSampleNumber, kRangeSpans[range]);
}

TPlotPane::TXRange TPlotPane::XRange() const {
  return static_cast<TXRange>(FXRange->currentIndex());
}

// The button emits toggled only when its state changes, so pausing twice reaches FArea once.
void TPlotPane::SetPaused(bool paused) {
  FPause->setChecked(paused);
}

bool TPlotPane::Paused() const {
  return FArea->Paused();
}

// Each changed field applies at once. Going from 0..1 to 5..9, the low 5 first meets the old high
// 1 and both limits are dropped, until the second setText makes them valid.
void TPlotPane::SetYLimits(const QString& low, const QString& high) {
  FYLow->setText(low);
  FYHigh->setText(high);
}

void TPlotPane::ApplyYLimits() {
  std::optional<double> low, high;
  const bool lowRead = ReadLimit(*FYLow, &low);
  const bool highRead = ReadLimit(*FYHigh, &high);
  // A missing limit is in order with anything; equal limits are not, as they leave no range. A low
  // of "abc" with a high of 10 drops just the low, while 5 and 5 drop both.
  const bool ordered = !low || !high || *low < *high;
  MarkField(*FYLow, lowRead && ordered);
  MarkField(*FYHigh, highRead && ordered);
  if (!lowRead || !ordered) low.reset();
  if (!highRead || !ordered) high.reset();
  FArea->SetYLimits(low, high);
}

QImage TPlotPane::Picture() const {
  return FArea->grab().toImage();
}

// The samples are read once the dialog has closed, so lines fed while it was open are included.
bool TPlotPane::ExportCsv() {
  return WriteFile(FCsvDialog, [this](QIODevice& file) {
    return WritePlotCsv(FRecorder.Samples(), FRecorder.SeriesLabels(), file);
  });
}

bool TPlotPane::SaveImage() {
  // Taken before the dialog opens, so the file shows the plot as it was when saving was asked for.
  const QImage picture = Picture();
  return WriteFile(FImageDialog,
                   [&picture](QIODevice& file) { return picture.save(&file, "PNG"); });
}

// Asks for the file, then writes it whole or not at all: a failed write
// leaves a file that was there as it was.
bool TPlotPane::WriteFile(TSaveDialog& dialog, const std::function<bool(QIODevice&)>& write) {
  if (!dialog.Execute()) return false;
  QSaveFile file(dialog.FileName);
  // QSaveFile writes to a temporary file that commit() puts in place; if an earlier step fails,
  // commit() is not reached and the temporary is discarded.
  if (file.open(QIODevice::WriteOnly) && write(file) && file.commit()) return true;
  const QByteArray text =
      (QStringLiteral("Cannot write %1.\n\r%2").arg(dialog.FileName, file.errorString()))
          .toLocal8Bit();
  MessageBoxA(win32::ToHwnd(window()), text.constData(), "Error", MB_OK | MB_ICONHAND);
  return false;
}

void TPlotPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FFrameTimer.start();
}

void TPlotPane::hideEvent(QHideEvent* event) {
  FFrameTimer.stop();
  QWidget::hideEvent(event);
}
