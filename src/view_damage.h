#pragma once

typedef struct _GtkWidget GtkWidget;

// From now on, when the engine asks for the whole of `view` to be drawn again, only the parts
// whose pixels changed are drawn into the window. For engines that hand the view a whole new
// frame for every change (see EngineRedrawsWholeView), and only for the program's own page.
void RedrawOnlyWhatChanged(GtkWidget* view);
