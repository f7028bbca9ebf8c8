#pragma once

#include <QStringList>

class QMenuBar;

// Gives each caption that has no access key the first letter or digit that no earlier
// caption in the list has taken, marked with "&". A caption's own key is kept.
QStringList withAccessKeys(const QStringList& captions);

// Applies withAccessKeys to the menu bar's menus and, level by level, to their items.
void assignAccessKeys(QMenuBar* menuBar);
