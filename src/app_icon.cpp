/*
 * Builds the icon bundle from the program's resources on Windows, and elsewhere by decoding
 * embedded PNG images.
 */
#include "app_icon.h"

#include <wx/icon.h>

#ifndef __WXMSW__
#include "tavrin_icon_data.h"

#include <wx/image.h>
#include <wx/mstream.h>
#endif

wxIconBundle GetAppIconBundle()
{
#ifdef __WXMSW__
    // The icon group TAVRIN of the program's own resources, all sizes.
    return wxIconBundle(wxT("tavrin"), nullptr);
#else
    // The decoding below needs this handler; a repeated call adds no second one.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);

    wxIconBundle bundle;
    for (const auto& png : tavrin_icons::all)
    {
        wxMemoryInputStream stream(png.data, png.length);
        wxImage image(stream, wxBITMAP_TYPE_PNG);
        // An image that fails to decode is skipped, so the bundle can come back empty.
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(icon);
    }
    return bundle;
#endif
}
