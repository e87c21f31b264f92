#include "vcl/font_faces.h"

#include <QStringList>

void SelectFace(QFont& font, const QString& name) {
  const auto is = [&name](const char* old) {
    return name.compare(QLatin1String(old), Qt::CaseInsensitive) == 0;
  };
  if (is("COURIER") || is("Courier New")) {
    // Left to fontconfig, "Courier" may land on a face with a taller cell than
    // the window's designed size holds (Nimbus Mono where URW fonts are
    // installed); Liberation Mono has Courier New's metrics.
    font.setFamilies({QStringLiteral("Liberation Mono"), name});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Grey antialiasing only: a desktop may ask for subpixel antialiasing on
    // windows but not in pictures, and this font's text is drawn into a
    // batch's picture; so it looks the same in a batch and call by call.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
  } else if (is("MS Sans Serif")) {
    font.setFamilies({QStringLiteral("DejaVu Sans"), name});
    font.setStyleHint(QFont::SansSerif);
    font.setFixedPitch(false);
  } else {
    font.setFamily(name);
    font.setStyleHint(QFont::SansSerif);
    font.setFixedPitch(false);
  }
}
