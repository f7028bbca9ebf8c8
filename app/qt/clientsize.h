#pragma once

class QWidget;

// A Wayland compositor can leave the title bar to the program only after the window has
// been sized: KWin without title bars (its decoration plugin switched off) answers Qt's
// request for server-side decorations with client-side ones in a later configure. Qt 6.4
// then draws its own title bar inside the outer size the window had, and the client area
// shrinks by the title bar and the borders. This gives the window back the client size it
// had whenever its frame margins change while its outer size stays, in its normal state.
// Elsewhere (X11, where the window manager frames the window outside it) it does nothing.
void keepClientSizeWhenFrameChanges(QWidget* window);
