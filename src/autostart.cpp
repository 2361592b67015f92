#include "autostart.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>

#include <vector>

namespace
{

// A string value of a desktop entry: these characters have escapes of their own.
wxString EscapeValue(const wxString& text)
{
    wxString out;
    for (const wxUniChar c : text)
    {
        switch (c.GetValue())
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    // A leading blank would be taken for the space around "=".
    if (out.StartsWith(" "))
        out = "\\s" + out.substr(1);
    return out;
}

wxString UnescapeValue(const wxString& text)
{
    wxString out;
    for (size_t i = 0; i < text.length(); ++i)
    {
        const wxUniChar c = text[i];
        if (c != '\\' || i + 1 == text.length())
        {
            out += c;
            continue;
        }
        const wxUniChar next = text[++i];
        switch (next.GetValue())
        {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += next;
        }
    }
    return out;
}

// One argument of an Exec key, quoted as it must be when it holds anything but plain characters;
// "%" is the key's field code and doubles.
wxString QuoteExecArgument(const wxString& argument)
{
    wxString quoted = "\"";
    for (const wxUniChar c : argument)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// GLib (what GNOME starts autostart entries with) checks that an entry's program exists before it
// expands the Exec key's field codes: a path with "%", which the key must hold as "%%", is looked
// for with both characters and the entry is refused. Such a path goes to a shell that runs it as
// given, so that the program GLib looks for is the shell.
const char kRunFirstArgument[] = "exec \"$0\"";

// The arguments of an Exec key: split at blanks outside double quotes; inside them a backslash
// escapes the next character; "%%" is "%".
std::vector<wxString> ExecArguments(const wxString& exec)
{
    std::vector<wxString> arguments;
    wxString argument;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < exec.length(); ++i)
    {
        const wxUniChar c = exec[i];
        if (!quoted && c == ' ')
        {
            if (inArgument)
                arguments.push_back(argument);
            argument.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == '"')
            quoted = !quoted;
        else if (quoted && c == '\\' && i + 1 < exec.length())
            argument += exec[++i];
        else if (c == '%' && i + 1 < exec.length() && exec[i + 1] == '%')
            argument += exec[++i];
        else
            argument += c;
    }
    if (inArgument)
        arguments.push_back(argument);
    return arguments;
}

} // anonymous namespace

wxString MakeAutostartEntry(const wxString& exePath)
{
    // A desktop entry is a file of the Linux desktop: its path is a POSIX one wherever it is made.
    const wxString folder = wxFileName(exePath, wxPATH_UNIX).GetPath(wxPATH_NO_SEPARATOR, wxPATH_UNIX);
    const wxString exec = exePath.Find('%') == wxNOT_FOUND
                              ? QuoteExecArgument(exePath)
                              : "sh -c " + QuoteExecArgument(kRunFirstArgument) + " " + QuoteExecArgument(exePath);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tavrin\n"
           "Comment=A full-screen desktop clock that keeps the display awake\n"
           "Exec=" +
           EscapeValue(exec) +
           "\n"
           "Path=" +
           EscapeValue(folder) +
           "\n"
           "Icon=tavrin\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntryStarts(const wxString& entry, const wxString& exePath)
{
    bool inMain = false;
    bool starts = false;
    wxStringTokenizer lines(entry, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens())
    {
        wxString line = lines.GetNextToken();
        if (line.EndsWith("\r"))
            line.RemoveLast();
        if (line.StartsWith("["))
        {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain || line.StartsWith("#"))
            continue;
        const wxString key = line.BeforeFirst('=').Trim();
        const wxString value = UnescapeValue(line.AfterFirst('=').Trim(false));
        if (key == "Exec")
        {
            const std::vector<wxString> arguments = ExecArguments(value);
            starts = (!arguments.empty() && arguments[0] == exePath) ||
                     (arguments.size() == 4 && arguments[0] == "sh" && arguments[1] == "-c" &&
                      arguments[2] == kRunFirstArgument && arguments[3] == exePath);
        }
        else if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return starts;
}

wxString MakeRunValue(const wxString& exePath)
{
    return "\"" + exePath + "\"";
}

bool RunValueStarts(const wxString& value, const wxString& exePath)
{
    wxString path = value;
    path.Trim(false);
    if (path.StartsWith("\""))
        path = path.substr(1).BeforeFirst('"');
    else
        path = path.BeforeFirst(' ');
    return !path.empty() && path.CmpNoCase(exePath) == 0;
}
