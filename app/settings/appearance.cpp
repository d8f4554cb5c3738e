#include "appearance.h"

#include <array>

int opacityForPosition(int position) {
    return 25 * position + 5;
}

TextColours textColoursFor(int fontColorIndex) {
    const QColor white(0xFF, 0xFF, 0xFF);
    // Light enough to read on the dark fields (contrast over 4.5:1 on #2C2C31).
    const QColor blue(0x7A, 0xA2, 0xFF);
    const QColor green(0x3D, 0xF9, 0x71);
    const QColor red(0xF9, 0x31, 0x21);
    const std::array<TextColours, 5> schemes = {{
        {white, white, white},
        {blue, blue, blue},
        {green, green, green},
        {red, red, red},
        {red, green, blue},  // each box its own colour
    }};
    if (fontColorIndex < 0 || fontColorIndex >= static_cast<int>(schemes.size())) {
        return schemes[0];
    }
    return schemes[static_cast<size_t>(fontColorIndex)];
}
