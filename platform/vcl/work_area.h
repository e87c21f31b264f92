// The desktop's work area (the screen without panels and docks) that a window
// opens on, as the toolkit's Screen->WorkAreaRect gives it. Tests fix it with
// WorkAreaOverride, so sizes and places can be checked against a known screen.
#pragma once

#include <QRect>

class QWidget;

// The available geometry of the window's screen, or of the primary screen
// when the window has none yet; an empty rectangle when there is no screen.
QRect WorkAreaRect(const QWidget* window);

// For tests: while one lives, WorkAreaRect answers with its rectangle.
class WorkAreaOverride {
 public:
  explicit WorkAreaOverride(const QRect& area);
  ~WorkAreaOverride();
  WorkAreaOverride(const WorkAreaOverride&) = delete;
  WorkAreaOverride& operator=(const WorkAreaOverride&) = delete;

 private:
  const WorkAreaOverride* previous_;
  QRect area_;
  friend QRect WorkAreaRect(const QWidget* window);
};
