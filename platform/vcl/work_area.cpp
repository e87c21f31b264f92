/*
 * Answers from the innermost living override, else from the window's screen or the primary one.
 */
#include "vcl/work_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
const WorkAreaOverride* current = nullptr;
}

// previous_ is saved before current changes, so overrides nest and must end in reverse order.
WorkAreaOverride::WorkAreaOverride(const QRect& area) : previous_(current), area_(area) {
  current = this;
}

WorkAreaOverride::~WorkAreaOverride() {
  current = previous_;
}

QRect WorkAreaRect(const QWidget* window) {
  if (current != nullptr) return current->area_;
  QScreen* screen = window != nullptr ? window->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}
