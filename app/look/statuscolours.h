// The colours of the main window's status line, which the verify window's verdicts share:
// white for news, yellow for warnings, green for a match, red for a mismatch. They are chosen
// for the windows' dark backgrounds.
#pragma once

#include <QColor>

class StatusColours {
public:
    static QColor normal() { return {0xFF, 0xFF, 0xFF}; }
    static QColor warning() { return {0xEE, 0xEE, 0x33}; }
    static QColor match() { return {0x33, 0xDD, 0x33}; }
    static QColor mismatch() { return {0xDC, 0x33, 0x33}; }
};
