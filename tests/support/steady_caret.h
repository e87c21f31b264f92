// Keeps a visible caret lit for the guard's lifetime: the desktop's cursor
// flash time is 0 (no blinking) for every caret created or moved meanwhile,
// and what it was afterwards.
#pragma once

#include <QApplication>

class SteadyCaret {
 public:
  SteadyCaret() : saved_(QApplication::cursorFlashTime()) { QApplication::setCursorFlashTime(0); }
  ~SteadyCaret() { QApplication::setCursorFlashTime(saved_); }
  SteadyCaret(const SteadyCaret&) = delete;
  SteadyCaret& operator=(const SteadyCaret&) = delete;

 private:
  int saved_;
};
