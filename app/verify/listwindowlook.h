// What the list windows (checking a checksum file, hashing files into one) share of their look:
// the main window's dark panels and white text, and a list view that places any of hundreds of
// thousands of rows without measuring the others.
#pragma once

#include <QList>

class QColor;
class QTreeView;
class QWidget;

namespace ListWindowLook {

// The font, palette and background of a list window.
void apply(QWidget* window);
// Sets the text colour of a label or other plain widget.
void setTextColour(QWidget* widget, const QColor& colour);
// A flat list of rows of one height, the name column stretched; `resultWidth` for the last.
void setUpList(QTreeView* list, int resultWidth);
// Tab goes through `controls` in this order: as they stand on the screen, left to right and top
// to bottom, whatever order they were made in.
void setTabChain(const QList<QWidget*>& controls);

}  // namespace ListWindowLook
