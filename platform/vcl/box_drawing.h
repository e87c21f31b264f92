// The box-drawing (U+2500 to U+257F) and block (U+2580 to U+259F) characters,
// drawn as lines and areas that fill the cell box edge to edge, so the
// frames of full-screen programs join from cell to cell whatever the font
// has for them.
#pragma once

#include <QPainter>
#include <QSize>

// Draws ch in white into a box of that size at the painter's origin; false,
// and nothing drawn, when ch is not one of those characters.
bool DrawBoxCharacter(QPainter& painter, char32_t ch, QSize box);
