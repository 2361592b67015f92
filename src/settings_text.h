#pragma once

#include <wx/string.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

class wxFileConfig;

// tavrin.ini as decoded, with what it takes to write it back in its own form.
struct SettingsText
{
    enum class Encoding
    {
        Utf8,
        Utf8Bom,
        Utf16LE,
        Utf16BE,
        Utf32LE,
        Utf32BE
    };
    Encoding encoding = Encoding::Utf8;
    // The text, its line ends as in the file.
    wxString text;
    // Lines that are not UTF-8 and were read as Latin-1, by their position in the file, with
    // their bytes: written back as they were, so a save never re-encodes a line it did not
    // change. By position, not by text: a UTF-8 line elsewhere may read as the same text.
    std::map<size_t, std::string> rawLines;
    // The file's line end, and whether its last line had one.
    std::string eol = "\n";
    bool finalEol = true;
    // The configuration drops blank lines of a text it reads from memory: they reach it as
    // this comment line, found nowhere in the text, and turn back into blank lines on saving.
    wxString blankLine = "#";
};

// False for text the file cannot hold whole: a NUL character (the library ends a line there), or
// half of a surrogate pair (a 16-bit wxString can carry one; no UTF-8 or UTF-16 writes it).
bool CanStoreText(const wxString& text);

// Decodes the bytes of tavrin.ini: UTF-8, or the encoding its byte-order mark names; in a file
// without one, each line that is not UTF-8 is read as Latin-1. Nothing when the bytes are not
// text in that encoding (a byte-order mark followed by bytes that do not fit it, a NUL byte).
std::optional<SettingsText> DecodeSettings(const std::string& bytes);

// The bytes to write for the configuration's saved text (UTF-8, one "\n" after each line), in
// the encoding and with the line ends of the file it was read from; a line it did not change
// keeps its bytes. A save changes one entry, so the saved lines before and after the change
// line up with the file's own by position.
std::string EncodeSettings(const std::string& savedUtf8, const SettingsText& original);

// The configuration over decoded text, which it never writes back by itself. Picks the text's
// blank-line comment first.
std::unique_ptr<wxFileConfig> ConfigOver(SettingsText& settings);

// What a save of config writes in place of the file original was read from (see
// EncodeSettings); nothing when the configuration cannot give its text.
std::optional<std::string> SavedBytes(wxFileConfig& config, const SettingsText& original);
