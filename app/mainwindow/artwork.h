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
    static QList<QPixmap> ButtonBackgrounds();

    // Icons of the big buttons, 24 x 24.
    static QPixmap RunIcon();
    static QPixmap StopIcon();
    static QPixmap OpenIcon();
    static QPixmap CompareIcon();
    static QPixmap ConfigIcon();

    // Small buttons, 48 x 20: 0/1 copy to the comparison field, 2/3 paste from the clipboard,
    // 4/5 copy to the clipboard (normal with a transparent ground, then under the pointer).
    static QList<QPixmap> SmallButtons();

    // Explorer toggle, 20 x 18: 0 while the explorer is hidden, 1 while it is shown.
    static QList<QPixmap> ToggleImages();

    static QPixmap WorkBackground();          // 600 x 175, behind the fields
    static QPixmap ButtonColumnBackground();  // 120 x 176, behind the big buttons
    static QPixmap ToggleStripBackground();   // 715 x 18, behind the explorer toggle
    static QPixmap StatusBarStrip();          // 714 x 9, top edge of the status bar
    static QPixmap StatusBackground();        // 714 x 21, rest of the status bar
    static QPixmap AboutBackground();         // 380 x 180

    static QPixmap ProgramIconPixmap(int size);
    static QIcon ProgramIcon();  // the program icon in the sizes desktops ask for
};
