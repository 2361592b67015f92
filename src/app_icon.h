#pragma once

#include <wx/iconbndl.h>

// The program icon at every size it comes in, for wxTopLevelWindow::SetIcons.
wxIconBundle GetAppIconBundle();
