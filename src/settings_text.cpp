#include "settings_text.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const char* data, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned c = p[i];
        size_t more;
        unsigned min;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, min = 0x10000;
        else
            return false;
        if (size - i <= more)
            return false;
        unsigned cp = c & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// Splits at "\r\n", "\n" or "\r", as the configuration does; each line without its end.
// Reports the first line end met and whether the text ends with one.
std::vector<std::string> SplitLines(const std::string& text, std::string* eol, bool* finalEol)
{
    std::vector<std::string> lines;
    size_t start = 0;
    bool ended = true;
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c != '\n' && c != '\r')
        {
            ++i;
            ended = false;
            continue;
        }
        const size_t width = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        if (eol && lines.empty())
            *eol = text.substr(i, width);
        lines.push_back(text.substr(start, i - start));
        i += width;
        start = i;
        ended = true;
    }
    if (!ended)
        lines.push_back(text.substr(start));
    if (finalEol)
        *finalEol = ended;
    return lines;
}

struct Bom
{
    const char* bytes;
    size_t size;
    SettingsText::Encoding encoding;
};

// Longest first: the UTF-32 LE mark begins with the UTF-16 LE one.
const Bom kBoms[] = {
    {"\xFF\xFE\x00\x00", 4, SettingsText::Encoding::Utf32LE}, {"\x00\x00\xFE\xFF", 4, SettingsText::Encoding::Utf32BE},
    {"\xEF\xBB\xBF", 3, SettingsText::Encoding::Utf8Bom},     {"\xFF\xFE", 2, SettingsText::Encoding::Utf16LE},
    {"\xFE\xFF", 2, SettingsText::Encoding::Utf16BE},
};

std::unique_ptr<wxMBConv> WideConv(SettingsText::Encoding encoding)
{
    switch (encoding)
    {
    case SettingsText::Encoding::Utf16LE:
        return std::make_unique<wxMBConvUTF16LE>();
    case SettingsText::Encoding::Utf16BE:
        return std::make_unique<wxMBConvUTF16BE>();
    case SettingsText::Encoding::Utf32LE:
        return std::make_unique<wxMBConvUTF32LE>();
    case SettingsText::Encoding::Utf32BE:
        return std::make_unique<wxMBConvUTF32BE>();
    default:
        return nullptr;
    }
}

const Bom* BomOf(SettingsText::Encoding encoding)
{
    for (const Bom& bom : kBoms)
        if (bom.encoding == encoding)
            return &bom;
    return nullptr;
}

} // anonymous namespace

bool CanStoreText(const wxString& text)
{
    // Where wchar_t is 16 bits the string's units are UTF-16, and a pair is two of them.
    for (auto it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar::value_type c = (*it).GetValue();
        if (c == 0)
            return false;
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        auto next = it + 1;
        if (sizeof(wchar_t) == 2 && c <= 0xDBFF && next != text.end() && (*next).GetValue() >= 0xDC00 &&
            (*next).GetValue() <= 0xDFFF)
        {
            it = next;
            continue;
        }
        return false;
    }
    return true;
}

std::optional<SettingsText> DecodeSettings(const std::string& bytes)
{
    SettingsText result;
    size_t skip = 0;
    for (const Bom& bom : kBoms)
    {
        if (bytes.compare(0, bom.size, bom.bytes, bom.size) == 0)
        {
            result.encoding = bom.encoding;
            skip = bom.size;
            break;
        }
    }

    if (const auto conv = WideConv(result.encoding))
    {
        size_t length = 0;
        const wxWCharBuffer wide = conv->cMB2WC(bytes.data() + skip, bytes.size() - skip, &length);
        if (!wide.data() && bytes.size() > skip)
            return std::nullopt;
        result.text = wxString(wide.data(), length);
        // Where wchar_t is 16 bits the conversion copies an unpaired surrogate unchecked.
        if (!CanStoreText(result.text))
            return std::nullopt;
        const wxScopedCharBuffer utf8 = result.text.utf8_str();
        SplitLines(std::string(utf8.data(), utf8.length()), &result.eol, &result.finalEol);
        return result;
    }

    const std::string body = bytes.substr(skip);
    if (body.find('\0') != std::string::npos)
        return std::nullopt;
    if (IsUtf8(body.data(), body.size()))
    {
        result.text = wxString::FromUTF8(body.data(), body.size());
        SplitLines(body, &result.eol, &result.finalEol);
        return result;
    }
    // A file marked as UTF-8 must be UTF-8 throughout.
    if (result.encoding == SettingsText::Encoding::Utf8Bom)
        return std::nullopt;

    // No mark and not UTF-8 as a whole: decode line by line, so that one stray byte changes
    // how its own line is read and no other.
    const std::vector<std::string> lines = SplitLines(body, &result.eol, &result.finalEol);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        wxString text;
        if (IsUtf8(line.data(), line.size()))
        {
            text = wxString::FromUTF8(line.data(), line.size());
        }
        else
        {
            text = wxString(line.data(), wxConvISO8859_1, line.size());
            result.rawLines[i] = line;
        }
        result.text += text;
        if (i + 1 < lines.size() || result.finalEol)
            result.text += "\n";
    }
    return result;
}

std::string EncodeSettings(const std::string& savedUtf8, const SettingsText& original)
{
    std::string out;
    if (const Bom* bom = BomOf(original.encoding))
        out.assign(bom->bytes, bom->size);

    const std::vector<std::string> lines = SplitLines(savedUtf8, nullptr, nullptr);
    // The file's lines as the configuration read them (a blank line as the blank-line comment).
    const std::string blank = original.blankLine.utf8_string();
    const wxScopedCharBuffer was = original.text.utf8_str();
    std::vector<std::string> before = SplitLines(std::string(was.data(), was.length()), nullptr, nullptr);
    for (std::string& line : before)
        if (line.empty())
            line = blank;

    // A save changes one entry: the lines before the change and after it are the file's own,
    // found by position. Looking a line up by its text would match another line that reads the
    // same, such as a UTF-8 line beside a Latin-1 one.
    size_t head = 0;
    while (head < lines.size() && head < before.size() && lines[head] == before[head])
        ++head;
    size_t tail = 0;
    while (tail < lines.size() - head && tail < before.size() - head &&
           lines[lines.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
    const auto originalLine = [&](size_t i) -> std::optional<size_t>
    {
        if (i < head)
            return i;
        if (i >= lines.size() - tail)
            return before.size() - (lines.size() - i);
        return std::nullopt;
    };
    // A file whose last line had no line end keeps it so when that line is unchanged.
    const bool dropFinalEol =
        !original.finalEol && !lines.empty() && !before.empty() && originalLine(lines.size() - 1) == before.size() - 1;

    std::string body;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const std::optional<size_t> at = originalLine(i);
        const auto raw = at ? original.rawLines.find(*at) : original.rawLines.end();
        if (line != blank)
            body += raw != original.rawLines.end() ? raw->second : line;
        if (i + 1 < lines.size() || !dropFinalEol)
            body += original.eol;
    }

    if (const auto conv = WideConv(original.encoding))
    {
        const wxString text = wxString::FromUTF8(body.data(), body.size());
        size_t length = 0;
        const wxCharBuffer encoded = conv->cWC2MB(text.wc_str(), text.length(), &length);
        if (encoded.data())
            out.append(encoded.data(), length);
        return out;
    }
    return out + body;
}

std::unique_ptr<wxFileConfig> ConfigOver(SettingsText& settings)
{
    settings.blankLine = "#tavrin:blank";
    while (settings.text.find(settings.blankLine) != wxString::npos)
        settings.blankLine += "~";
    const wxScopedCharBuffer utf8 = settings.text.utf8_str();
    std::string text;
    const std::string blank = settings.blankLine.utf8_string();
    for (const std::string& line : SplitLines(std::string(utf8.data(), utf8.length()), nullptr, nullptr))
        text += (line.empty() ? blank : line) + "\n";
    wxMemoryInputStream stream(text.data(), text.size());
    return std::make_unique<wxFileConfig>(stream, wxConvUTF8);
}

std::optional<std::string> SavedBytes(wxFileConfig& config, const SettingsText& original)
{
    wxMemoryOutputStream content;
    if (!config.Save(content, wxConvUTF8))
        return std::nullopt;
    const auto* buffer = content.GetOutputStreamBuffer();
    const std::string saved(static_cast<const char*>(buffer->GetBufferStart()), content.GetSize());
    return EncodeSettings(saved, original);
}
