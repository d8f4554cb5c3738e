// The program's pictures, drawn in code: backgrounds, button faces, icons and the program
// icon. Every function draws afresh; callers keep what they use.
#pragma once

#include <QList>

class QIcon;
class QPixmap;

class Artwork {
public:
    // Big button backgrounds, 120 x 40: 0 pressed, 1 normal, 2 run, 3 open, 4 compare and
    // 5 settings under the pointer.
    static QList<QPixmap> buttonBackgrounds();

    // Icons of the big buttons, 24 x 24.
    static QPixmap runIcon();
    static QPixmap stopIcon();
    static QPixmap openIcon();
    static QPixmap compareIcon();
    static QPixmap configIcon();

    // Small buttons, 48 x 20: 0/1 copy to the comparison field, 2/3 paste from the clipboard,
    // 4/5 copy to the clipboard (normal with a transparent ground, then under the pointer).
    static QList<QPixmap> smallButtons();

    // Explorer toggle, 20 x 18: 0 while the explorer is hidden, 1 while it is shown.
    static QList<QPixmap> toggleImages();

    static QPixmap workBackground();          // 600 x 175, behind the fields
    static QPixmap buttonColumnBackground();  // 120 x 176, behind the big buttons
    static QPixmap toggleStripBackground();   // 811 x 18, behind the explorer toggle
    static QPixmap statusBarStrip();          // 810 x 9, top edge of the status bar
    static QPixmap statusBackground();        // 810 x 21, rest of the status bar
    static QPixmap aboutBackground();         // 380 x 180

    static QPixmap programIconPixmap(int size);
    static QIcon programIcon();  // the program icon in the sizes desktops ask for
};
