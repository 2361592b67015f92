#include "window_fit.h"

#include <algorithm>

wxRect FitWindowRect(const wxSize& wanted, const wxRect& workArea)
{
    // No work area known (no display yet): the wanted size, left for the window manager to place.
    if (workArea.width <= 0 || workArea.height <= 0)
        return wxRect(wxDefaultPosition, wanted);
    const int width = std::clamp(wanted.x, 1, workArea.width);
    const int height = std::clamp(wanted.y, 1, workArea.height);
    return wxRect(workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2, width,
                  height);
}
