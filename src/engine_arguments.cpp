/*
 * Merges two browser command lines into one, with the first taking precedence. Both are split into
 * arguments and matched by the text before the first '='. A switch found in both keeps the first
 * line's value, except that feature lists are combined. The result is joined again with single
 * spaces.
 */
#include "engine_arguments.h"

#include <wx/arrstr.h>

#include <vector>

const char kClockPageBrowserArguments[] =
    "--autoplay-policy=no-user-gesture-required --disable-background-timer-throttling "
    "--disable-renderer-backgrounding --disable-backgrounding-occluded-windows "
    "--disable-features=IntensiveWakeUpThrottling";

namespace
{

std::vector<wxString> SplitArguments(const wxString& text)
{
    std::vector<wxString> parts;
    wxString part;
    bool quoted = false;
    for (const wxUniChar c : text)
    {
        // The quote character itself is kept in the part, so the joined line still carries it; an
        // unclosed quote runs to the end of the text.
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
        {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

wxString SwitchName(const wxString& argument)
{
    return argument.BeforeFirst('=');
}

bool IsFeatureList(const wxString& name)
{
    return name == "--disable-features" || name == "--enable-features";
}

} // anonymous namespace

wxString MergeBrowserArguments(const wxString& userArguments, const wxString& ours)
{
    std::vector<wxString> merged = SplitArguments(userArguments);
    for (const wxString& argument : SplitArguments(ours))
    {
        const wxString name = SwitchName(argument);
        bool given = false;
        // No early exit: a feature switch given twice is extended in both places, whichever one
        // the engine reads.
        for (wxString& theirs : merged)
        {
            if (SwitchName(theirs) != name)
                continue;
            given = true;
            if (IsFeatureList(name))
            {
                const wxString value = argument.AfterFirst('=');
                wxString list = theirs.AfterFirst('=');
                // The '\0' turns off wxSplit's escape character. With A,B given and B,C ours, B is
                // skipped and the list becomes A,B,C.
                for (const wxString& feature : wxSplit(value, ',', '\0'))
                {
                    if (wxSplit(list, ',', '\0').Index(feature) != wxNOT_FOUND)
                        continue;
                    list += (list.empty() ? "" : ",") + feature;
                }
                theirs = name + "=" + list;
            }
        }
        if (!given)
            merged.push_back(argument);
    }
    wxString out;
    for (const wxString& argument : merged)
        out += (out.empty() ? "" : " ") + argument;
    return out;
}
