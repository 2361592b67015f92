/*
 * Checks that QuoteForScript turns any text into one single-quoted script literal that reads back
 * as the same text. A table fixes the exact form for chosen characters. A second test writes
 * thousands of random texts into a script, lets node evaluate it, and compares the code points
 * that come back with those of the inputs.
 */
#include "page_bridge.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace
{

TEST(QuoteForScript, Table)
{
    // The "<" is written as \x3c so that a closing script tag never appears in the result. The NUL
    // row gives its lengths, 3 and 5, because a plain literal would end at the NUL.
    const struct
    {
        wxString in;
        wxString out;
    } cases[] = {
        {"", "''"},
        {"[]", "'[]'"},
        {"\\", "'\\\\'"},
        {"'", "'\\''"},
        {"\r\n", "'\\r\\n'"},
        {"\n", "'\\n'"},
        {"<", "'\\x3c'"},
        {"</script>", "'\\x3c/script>'"},
        {">", "'>'"},
        {"\"\t/", "'\"\t/'"},
        {wxString::FromUTF8("é😀"), wxString::FromUTF8("'é😀'")},
        {wxString(wxUniChar(0x2028)) + wxUniChar(0x2029), "'\\u2028\\u2029'"},
        {wxString("a\0b", 3), wxString("'a\0b'", 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteForScript(c.in), c.out) << c.in;
}

// Every quoted text, evaluated by a real script engine, must give back the input exactly.
TEST(QuoteOracle, NodeReadsBackWhatWasQuoted)
{
    const char* node = std::getenv("TAVRIN_NODE");
    // Both variables must be set, or the test is skipped, since it needs an outside program.
    if (!node || !std::getenv("TAVRIN_QUOTE_ORACLE"))
        GTEST_SKIP() << "run through CTest (quote_oracle) with node";

    // A fixed seed gives the same texts on each run, so a reported text number can be found again.
    std::mt19937 random(20261215);
    const wxUniChar specials[] = {'\\', '\'', '"', '\n', '\r', '<', '>', '/', 0x2028, 0x2029, '\t', 0, 0x7f, 0xfeff};
    std::vector<wxString> texts = {"", "</script>", "\\'", "\r\n", "${x}`"};
    for (int i = 0; i < 5000; ++i)
    {
        wxString text;
        const int length = std::uniform_int_distribution<int>(0, 40)(random);
        for (int j = 0; j < length; ++j)
        {
            switch (std::uniform_int_distribution<int>(0, 4)(random))
            {
            case 0:
                text += specials[std::uniform_int_distribution<size_t>(0, std::size(specials) - 1)(random)];
                break;
            case 1:
                text += wxUniChar(std::uniform_int_distribution<int>(0, 0x1f)(random));
                break;
            case 2:
                text += wxUniChar(std::uniform_int_distribution<int>(0x20, 0x7e)(random));
                break;
            default:
            {
                // Any plane, but no lone surrogates: they cannot be written as UTF-8.
                int c = std::uniform_int_distribution<int>(0x80, 0x10ffff)(random);
                if (c >= 0xd800 && c <= 0xdfff)
                    c = 0xe000;
                text += wxUniChar(c);
            }
            }
        }
        texts.push_back(text);
    }

    const wxString dir = wxFileName::GetTempDir();
    const wxString script = wxFileName::CreateTempFileName(dir + "/tavrin-quote");
    const wxString expected = wxFileName::CreateTempFileName(dir + "/tavrin-quote-expected");
    {
        // Binary mode keeps the line ends exactly as written.
        std::ofstream js(script.fn_str(), std::ios::binary);
        std::ofstream ex(expected.fn_str(), std::ios::binary);
        js << "const out = [];\nconst f = (s) => out.push(s);\n";
        for (const wxString& text : texts)
        {
            // One call with one argument: a literal that ends early or splits would break this.
            const wxString quoted = QuoteForScript(text);
            const wxScopedCharBuffer literal = quoted.utf8_str();
            js << "f(";
            // Written with its length, because the literal may contain a NUL, where a plain text
            // output would stop.
            js.write(literal.data(), literal.length());
            js << ");\n";
            std::string codes;
            // Code points as numbers keep line breaks within a text from splitting its line:
            // "\r\n" becomes "13,10,".
            for (const wxUniChar c : text)
                codes += std::to_string(c.GetValue()) + ",";
            ex << codes << "\n";
        }
        // Array.from walks by code point, so a character beyond U+FFFF gives one number, as on the
        // C++ side.
        js << "const lines = out.map(s => Array.from(s, c => c.codePointAt(0) + ',').join(''));\n"
           << "process.stdout.write(lines.join('\\n') + '\\n');\n";
    }
    // The block has closed both streams by now, so node finds the script complete.
    const wxString actual = wxFileName::CreateTempFileName(dir + "/tavrin-quote-actual");
    const wxString command = wxString::Format("'%s' '%s' > '%s'", node, script, actual);
    ASSERT_EQ(std::system(command.utf8_str()), 0) << "node could not run " << script;

    std::ifstream a(actual.fn_str()), e(expected.fn_str());
    std::string lineA, lineE;
    size_t n = 0;
    while (std::getline(e, lineE))
    {
        ASSERT_TRUE(std::getline(a, lineA)) << "node returned fewer strings";
        EXPECT_EQ(lineA, lineE) << "text " << n;
        ++n;
    }
    // Shows that a line was compared for each text, and that the loop did not end early.
    EXPECT_EQ(n, texts.size());
    // After a failure the script stays behind, so it can be run by hand.
    if (!HasFailure())
        wxRemoveFile(script);
    wxRemoveFile(expected);
    wxRemoveFile(actual);
}

} // anonymous namespace
