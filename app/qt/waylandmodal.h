#pragma once

class QWidget;

// GNOME's compositor (mutter) places a window over its parent, and keeps it there, only
// when the window is marked modal through its own protocol gtk_shell1, which Qt 6.4 does
// not speak: a window that merely has a parent is placed like any other window. This marks
// a modal box or dialog so, as each time it is shown, before it is drawn. Anywhere else
// (X11, other compositors) it does nothing.
void markModalForCompositor(QWidget* dialog);
