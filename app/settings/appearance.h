#pragma once

#include <QColor>

// Window opacity (0..255) for a position of the translucency slider.
int opacityForPosition(int position);

// Text colours of the result box, the comparison box and the method list.
struct TextColours {
    QColor result, compare, select;
};

// The colour scheme of a FontColor index (0 white, 1 blue, 2 green, 3 red, 4 one colour per
// box); white for -1 or out of range.
TextColours textColoursFor(int fontColorIndex);
