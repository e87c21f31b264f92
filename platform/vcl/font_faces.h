// The faces the system asks for by their old names, and the faces that
// scripts/deps.sh installs for them, so that every machine draws the window
// as it was laid out, whatever fontconfig would pick for the old name or for
// "sans-serif" (on a bare Debian with only fonts-liberation, its monospaced
// face):
//   "COURIER", "Courier New" -> Liberation Mono (fonts-liberation), the screen;
//   "MS Sans Serif"          -> DejaVu Sans (fonts-dejavu-core), the labels,
//                               buttons and status bar.
// The old name and a style hint stay behind as the fallback where the face is
// missing. Any other name is asked for as it is.
#pragma once

#include <QFont>
#include <QString>

// Gives font the face for name, keeping its size.
void SelectFace(QFont& font, const QString& name);
