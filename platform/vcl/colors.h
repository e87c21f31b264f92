// The toolkit's colour constants: 0x00BBGGRR, as the system's code knows them.
#pragma once

#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = 0xF0F0F0;  // the button face of the desktop's light scheme

inline QColor ToQColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A face in the button colour with black text on it, whatever its parent
// shows (the window is black): for the button panel and the bars below the
// screen, whose labels take their colour from it.
inline QPalette FacePalette(QPalette palette) {
  palette.setColor(QPalette::Window, ToQColor(clBtnFace));
  palette.setColor(QPalette::WindowText, ToQColor(clBlack));
  palette.setColor(QPalette::ButtonText, ToQColor(clBlack));
  return palette;
}

// How far apart two colours read, from 1 (the same) to 21 (black on white):
// WCAG's contrast ratio of their relative luminances.
inline double ContrastRatio(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
