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

// What the page is handed: the call of one function, guarded, with its argument quoted whole.
TEST(PageScripts, EachCallsItsFunctionWithItsArgument)
{
    const wxString lineSeparators = wxString(wxUniChar(0x2028)) + wxUniChar(0x2029);
    const wxString clock = wxString::FromUTF8("\xf0\x9f\x95\xb0"); // beyond U+FFFF
    const struct
    {
        wxString script;
        wxString expected;
    } cases[] = {
        {AlarmsScript("[]"), "window.tavrinAlarms && window.tavrinAlarms('[]')"},
        {AlarmsScript("[{\"label\":\"it's\"}]"),
         "window.tavrinAlarms && window.tavrinAlarms('[{\"label\":\"it\\'s\"}]')"},
        {AlarmsScript("a\\b"), "window.tavrinAlarms && window.tavrinAlarms('a\\\\b')"},
        {AlarmsScript(lineSeparators), "window.tavrinAlarms && window.tavrinAlarms('\\u2028\\u2029')"},
        {AlarmsScript(clock + "</script>"), "window.tavrinAlarms && window.tavrinAlarms('" + clock + "\\x3c/script>')"},
        {PageEntriesScript({}), "window.tavrinStore && window.tavrinStore('{}')"},
        {PageEntriesScript({{"a", "it's"}, {"b", "\"\\\n"}}),
         "window.tavrinStore && window.tavrinStore('{\"a\":\"it\\'s\",\"b\":\"\\\\\"\\\\\\\\\\\\u000a\"}')"},
        {PageEntriesScript({{"z", lineSeparators + clock}}),
         "window.tavrinStore && window.tavrinStore('{\"z\":\"\\u2028\\u2029" + clock + "\"}')"},
        {PageKeyScript("alarms"), "window.tavrinKey && window.tavrinKey('alarms')"},
        {PageKeyScript("timezone"), "window.tavrinKey && window.tavrinKey('timezone')"},
        {NoticeAnswerScript("snooze"), "window.tavrinAnswer && window.tavrinAnswer('snooze')"},
        {NoticeAnswerScript("it's\n"), "window.tavrinAnswer && window.tavrinAnswer('it\\'s\\n')"},
        {WakeStateScript(true), "window.tavrinWake && window.tavrinWake({canWake: true})"},
        {WakeStateScript(false), "window.tavrinWake && window.tavrinWake({canWake: false})"},
        {StartWithComputerScript(true), "window.tavrinAutostart && window.tavrinAutostart(true)"},
        {StartWithComputerScript(false), "window.tavrinAutostart && window.tavrinAutostart(false)"},
        {StartClockScript(true, false), "window.tavrinStartClock && window.tavrinStartClock({on: true, can: false})"},
        {StartClockScript(false, true), "window.tavrinStartClock && window.tavrinStartClock({on: false, can: true})"},
        {KeepInputScript(), "window.tavrinKeepInput && window.tavrinKeepInput()"},
        {ClockJumpedScript(), "window.tavrinClockJumped && window.tavrinClockJumped()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.script, c.expected);
}

// Texts that try every way out of a string literal, and characters of every plane.
std::vector<wxString> OracleTexts()
{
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
    return texts;
}

// A text as the script below prints one: its code points, each followed by a comma.
std::string CodePoints(const wxString& text)
{
    std::string codes;
    for (const wxUniChar c : text)
        codes += std::to_string(c.GetValue()) + ",";
    return codes;
}

// Runs script, whose calls of f(text) are printed one line each as CodePoints would print text,
// in node; each line of expected must come back in order.
void ExpectNodePrints(const char* node, const std::vector<wxString>& scripts, const std::vector<std::string>& expected)
{
    const wxString dir = wxFileName::GetTempDir();
    const wxString script = wxFileName::CreateTempFileName(dir + "/tavrin-quote");
    {
        std::ofstream js(script.fn_str(), std::ios::binary);
        js << "const out = [];\nconst f = (s) => out.push(s);\n";
        for (const wxString& line : scripts)
        {
            const wxScopedCharBuffer bytes = line.utf8_str();
            js.write(bytes.data(), bytes.length());
            js << ";\n";
        }
        js << "const lines = out.map(s => Array.from(s, c => c.codePointAt(0) + ',').join(''));\n"
           << "process.stdout.write(lines.join('\\n') + '\\n');\n";
    }
    const wxString actual = wxFileName::CreateTempFileName(dir + "/tavrin-quote-actual");
    const wxString command = wxString::Format("'%s' '%s' > '%s'", node, script, actual);
    ASSERT_EQ(std::system(command.utf8_str()), 0) << "node could not run " << script;

    std::ifstream a(actual.fn_str());
    std::string line;
    size_t n = 0;
    for (; n < expected.size(); ++n)
    {
        ASSERT_TRUE(std::getline(a, line)) << "node returned fewer strings";
        EXPECT_EQ(line, expected[n]) << "text " << n;
    }
    if (!::testing::Test::HasFailure())
        wxRemoveFile(script);
    wxRemoveFile(actual);
}

const char* OracleNode()
{
    const char* node = std::getenv("TAVRIN_NODE");
    return node && std::getenv("TAVRIN_QUOTE_ORACLE") ? node : nullptr;
}

// Every quoted text, evaluated by a real script engine, must give back the input exactly.
TEST(QuoteOracle, NodeReadsBackWhatWasQuoted)
{
    const char* node = OracleNode();
    if (!node)
        GTEST_SKIP() << "run through CTest (quote_oracle) with node";
    std::vector<wxString> scripts;
    std::vector<std::string> expected;
    for (const wxString& text : OracleTexts())
    {
        // One call with one argument: a literal that ends early or splits would break this.
        scripts.push_back("f(" + QuoteForScript(text) + ")");
        expected.push_back(CodePoints(text));
    }
    ExpectNodePrints(node, scripts, expected);
}

// The scripts the page is handed, run by a real script engine, call the page's function with the
// very text given; on a page without that function they do nothing, and throw nothing.
TEST(QuoteOracle, NodeRunsThePageScriptsAsBuilt)
{
    const char* node = OracleNode();
    if (!node)
        GTEST_SKIP() << "run through CTest (quote_oracle) with node";
    std::vector<wxString> scripts = {
        "const window = {tavrinAlarms: f, tavrinKey: f, tavrinAnswer: f, tavrinStore: (s) => f(JSON.parse(s).k)}",
    };
    std::vector<std::string> expected;
    for (const wxString& text : OracleTexts())
    {
        for (const wxString& script :
             {AlarmsScript(text), PageKeyScript(text), NoticeAnswerScript(text), PageEntriesScript({{"k", text}})})
        {
            scripts.push_back(script);
            expected.push_back(CodePoints(text));
        }
    }
    scripts.push_back("delete window.tavrinAlarms");
    scripts.push_back(AlarmsScript("[]"));
    scripts.push_back("f('done')");
    expected.push_back(CodePoints("done"));
    ExpectNodePrints(node, scripts, expected);
}

} // anonymous namespace
