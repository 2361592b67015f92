#pragma once

// Whether WebKitGTK of this version hands its GTK 3 view a new frame of the whole view for every
// change, however small. From 2.54 on it does (measured on 2.54.5: the view's whole area is drawn
// into the window once a second, where 2.50 and 2.52 draw the changed digits only), and GTK's
// default double buffer then makes the X server allocate, fill and blend a window-sized pixmap
// for every frame.
bool EngineRedrawsWholeView(unsigned major, unsigned minor);
