// What an HWND stands for here: the QWidget of a window's client area.
#pragma once

#include <windows.h>

class QWidget;

namespace win32 {

inline HWND ToHwnd(QWidget* widget) { return reinterpret_cast<HWND>(widget); }
inline QWidget* FromHwnd(HWND window) { return reinterpret_cast<QWidget*>(window); }

}  // namespace win32
