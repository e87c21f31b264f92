// What an HDC stands for here: the font a canvas has selected. platform/vcl's
// canvas owns one and hands out its address as the HDC.
#pragma once

#include <windows.h>

#include <QFont>

namespace win32 {

struct DeviceContext {
  QFont font;
};

inline HDC ToHdc(DeviceContext* dc) { return reinterpret_cast<HDC>(dc); }
inline DeviceContext* FromHdc(HDC dc) { return reinterpret_cast<DeviceContext*>(dc); }

}  // namespace win32
