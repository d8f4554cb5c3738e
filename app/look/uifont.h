// The program's one font family list, in the pixel sizes the window uses.
#pragma once

class QFont;

class UiFont {
public:
    // "MS PGothic" where installed, else the IPA or Noto Japanese Gothic faces, else sans serif.
    static QFont make(int pixelSize, bool bold = false);
    // The system's fixed-width font, for hashes: digits line up and 0/O, 1/l stay apart.
    static QFont fixedWidth(int pixelSize, bool bold = false);
};
