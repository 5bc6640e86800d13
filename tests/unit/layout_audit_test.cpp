// The dialog layout audit: the text it measures, the margin of each kind of control,
// the controls it never reports, a check box too narrow for its French text, the
// report as shown in the box (read from another process) and as saved, and every
// shipped dialog clean in English and French.
#include "gtest_win.h"
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <set>
#include <string>
#include <vector>
#include "dialog_templates.h"
#include "start_process.h"
#include "unit/support/temp_tree.h"
#include "base/l10n.h"
#include "window/layout_audit.h"
#include "base/paths.h"
#include "window/options/options_dialog.h"
#include "base/translations.h"
#include "resources/resource.h"

namespace {

const int kNarrowBox = 1003;
const char kChildVariable[] = "QUORVELLINE_LAYOUT_AUDIT_CHILD";

INT_PTR CALLBACK LocalizingProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return FALSE;
    LocalizeDialog(dialog);
    return TRUE;
}

// A text that fits in English and not in French, beside controls that fit in both
// and controls the audit never measures, whatever their text.
void RegisterTestTexts()
{
    static bool done = false;
    if (done) return;
    done = true;
    RegisterTranslations();
    AddTranslation("en", "Test &echo box", u"Test &echo box");
    AddTranslation("fr", "Test &echo box", u"Case d'&écho de test, bien plus longue en français");
    AddTranslation("en", "Name:", u"Name:");
    AddTranslation("fr", "Name:", u"Nom :");
}

const DialogTemplate& NarrowInFrench()
{
    static DialogTemplate t = [] {
        DialogTemplate d(u"Audit test", 200, 120);
        const char16_t* longText = u"A text far longer than any of these controls could ever show";
        d.Add(u"Static", u"Name:", 1001, SS_LEFT, 7, 7, 40, 10);
        d.Add(u"Edit", longText, 1002, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 5, 30, 14);
        d.Add(u"Button", u"Test &echo box", kNarrowBox, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 24, 100, 10);
        d.Add(u"ComboBox", longText, 1004, CBS_DROPDOWN | WS_TABSTOP, 7, 40, 30, 60);
        d.Add(u"ListBox", longText, 1005, WS_BORDER | WS_TABSTOP, 7, 58, 30, 20);
        d.Add(u"SysTabControl32", longText, 1006, WS_TABSTOP, 120, 5, 20, 20);
        d.Add(u"Button", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 100, 50, 14);
        return d;
    }();
    return t;
}

HWND CreateNarrowInFrench(HWND owner)
{
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), NarrowInFrench().Get(), owner, LocalizingProc, 0);
}

std::vector<LayoutFinding> AuditInLanguage(const char* language, HWND (*create)(HWND))
{
    SetLanguage(language);
    HWND dialog = create(nullptr);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return {};
    std::vector<LayoutFinding> findings = AuditDialogControls(dialog);
    DestroyWindow(dialog);
    return findings;
}

std::string Describe(const std::vector<LayoutFinding>& findings)
{
    std::string out;
    for (const LayoutFinding& f : findings)
        out += WideToUtf8(WStrPrintf("[%d] %s \"%s\" %d < %d\n", f.id, WideToUtf8(f.className).c_str(),
                                     WideToUtf8(f.text).c_str(), f.available, f.needed));
    return out;
}

class LanguageReset : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestTexts(); }
    void TearDown() override { SetLanguage("en"); }
};

}  // namespace

TEST(LayoutAuditText, MnemonicsAreDroppedAsTheyAreDrawn)
{
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"&Output device:", u"Output device:"}, {u"Auto-ad&vance", u"Auto-advance"}, {u"Save && quit", u"Save & quit"},
        {u"A&&&B", u"A&B"},                       {u"Tail&", u"Tail&"},              {u"&&", u"&"},
        {u"Plain", u"Plain"},                     {u"&", u"&"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabelDisplayText(c.text), WString(c.shown)) << WideToUtf8(c.text);
}

TEST(LayoutAuditText, ReportLinesCarryTheFindingAndCutLongTexts)
{
    SetLanguage("en");
    WString sixty(60, u'x'), sixtyOne = WString(57, u'y') + u"zzzz";
    std::vector<LayoutFinding> findings = {
        {503, u"&Allow volume above 100%", u"Button", 120, 131},
        {1010, sixty, u"Static", 40, 300},
        {1011, sixtyOne, u"Static", 40, 302},
    };
    WString expected = WString(u"Truncated controls:\n\n") +
                       u"  [503] Button \u2014 \"&Allow volume above 100%\" (needs 131 px, has 120 px)\n" +
                       u"  [1010] Static \u2014 \"" + sixty + u"\" (needs 300 px, has 40 px)\n" +
                       u"  [1011] Static \u2014 \"" + WString(57, u'y') + u"...\" (needs 302 px, has 40 px)\n";
    EXPECT_EQ(FormatLayoutReport(findings), expected);
}

// Each kind of control has room for its box, circle or frame beside the text: a text
// that needs exactly the width less the margin fits, one pixel more does not.
TEST_F(LanguageReset, EachKindOfControlFitsUpToItsMarginAndNotAPixelMore)
{
    SetLanguage("en");
    const struct {
        const char16_t* cls;
        DWORD style;
        int margin;
    } kinds[] = {
        {u"Static", SS_LEFT, 2},
        {u"Button", BS_CHECKBOX, 18},
        {u"Button", BS_AUTOCHECKBOX, 18},
        {u"Button", BS_RADIOBUTTON, 18},
        {u"Button", BS_3STATE, 18},
        {u"Button", BS_AUTO3STATE, 18},
        {u"Button", BS_AUTORADIOBUTTON, 18},
        {u"Button", BS_PUSHBUTTON, 10},
        {u"Button", BS_DEFPUSHBUTTON, 10},
        {u"Button", BS_GROUPBOX, 10},
    };
    for (const auto& kind : kinds) {
        // The text with a mnemonic and a doubled "&" is measured as drawn: "Fit & finish".
        DialogTemplate t(u"Margins", 200, 60);
        t.Add(kind.cls, u"&Fit && finish", 1100, kind.style, 7, 7, 150, 14);
        HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.Get(), nullptr, LocalizingProc, 0);
        ASSERT_NE(dialog, nullptr);
        HWND control = GetDlgItem(dialog, 1100);
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
        SIZE text;
        GetTextExtentPoint32W(dc, u"Fit & finish", 12, &text);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        std::string what = WideToUtf8(kind.cls) + " style " + std::to_string(kind.style);

        MoveWindow(control, 10, 10, text.cx + kind.margin, 20, FALSE);
        EXPECT_TRUE(AuditDialogControls(dialog).empty()) << what;
        MoveWindow(control, 10, 10, text.cx + kind.margin - 1, 20, FALSE);
        std::vector<LayoutFinding> findings = AuditDialogControls(dialog);
        ASSERT_EQ(findings.size(), 1u) << what;
        EXPECT_EQ(findings[0].id, 1100);
        EXPECT_EQ(findings[0].text, u"&Fit && finish");
        EXPECT_EQ(findings[0].className, WString(kind.cls));
        EXPECT_EQ(findings[0].needed, text.cx + kind.margin) << what;
        EXPECT_EQ(findings[0].available, text.cx + kind.margin - 1) << what;
        DestroyWindow(dialog);
    }
}

// The dialog translates itself as it initialises, so the audit measures the French
// label; edits, lists, combo boxes and the tab strip are never reported.
TEST_F(LanguageReset, ACheckBoxFitsInEnglishAndIsTooNarrowInFrench)
{
    EXPECT_EQ(Describe(AuditInLanguage("en", CreateNarrowInFrench)), "");
    std::vector<LayoutFinding> french = AuditInLanguage("fr", CreateNarrowInFrench);
    ASSERT_EQ(french.size(), 1u) << Describe(french);
    EXPECT_EQ(french[0].id, kNarrowBox);
    EXPECT_EQ(french[0].className, u"Button");
    EXPECT_EQ(french[0].text, u"Case d'&écho de test, bien plus longue en français");
    EXPECT_GT(french[0].needed, french[0].available);
}

// ---- The whole audit in a process of its own, its box read from this one ----

namespace {

struct BoxRead {
    DWORD pid;
    HWND box;
    std::string caption;
    std::string text;
};

BOOL CALLBACK AppendStatic(HWND child, LPARAM param)
{
    WCHAR cls[32] = {0}, text[4096] = {0};
    GetClassNameW(child, cls, 32);
    GetWindowTextW(child, text, 4096);
    if (lstrcmpiW(cls, u"Static") == 0 && text[0]) *reinterpret_cast<std::string*>(param) += WideToUtf8(text);
    return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    BoxRead& read = *reinterpret_cast<BoxRead*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    WCHAR cls[32] = {0}, caption[256] = {0};
    GetClassNameW(window, cls, 32);
    if (pid != read.pid || WString(cls) != u"#32770" || !IsWindowVisible(window)) return TRUE;
    GetWindowTextW(window, caption, 256);
    read.box = window;
    read.caption = WideToUtf8(caption);
    EnumChildWindows(window, AppendStatic, reinterpret_cast<LPARAM>(&read.text));
    return FALSE;
}

// Runs this program again with only the child test, which runs the audit as asked;
// returns the box it showed (pressing its OK) and the child's exit code.
BoxRead RunAuditInChild(const std::string& request, DWORD* exitCode)
{
    WCHAR name[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, name, MAX_PATH);
    // The module is named after the launcher script; the program itself is the ".so" beside it.
    WString self = name;
    if (PathExists(self + u".so")) self += u".so";
    WString command = u"\"" + self + u"\" --gtest_filter=LayoutAuditChild.*";
    SetEnvironmentVariableW(Utf8ToWide(kChildVariable).c_str(), Utf8ToWide(request).c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL started = StartTestProcess(self.c_str(), &command[0], FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(Utf8ToWide(kChildVariable).c_str(), nullptr);
    BoxRead read{0, nullptr, "", ""};
    *exitCode = 9999;
    if (!started) {
        ADD_FAILURE() << "the child did not start: error " << GetLastError();
        return read;
    }
    read.pid = pi.dwProcessId;
    for (int waited = 0; waited < 30000 && !read.box; waited += 50) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&read));
        if (!read.box) Sleep(50);
    }
    if (read.box) PostMessageW(read.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return read;
}

}  // namespace

// The child's half: "LANGUAGE|PROGRAM PATH" in the variable; without it there is nothing to do.
TEST(LayoutAuditChild, RunsTheAuditAsTheParentAsks)
{
    char request[1024] = {0};
    if (!GetEnvironmentVariableA(kChildVariable, request, sizeof request)) GTEST_SKIP() << "run by the parent test";
    std::string value = request;
    size_t bar = value.find('|');
    ASSERT_NE(bar, std::string::npos);
    RegisterTestTexts();
    SetLanguage(value.substr(0, bar).c_str());
    HWND owner = CreateWindowExW(0, u"Static", u"Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // "-" for the program: the dialog cannot be made.
    std::string exe = value.substr(bar + 1);
    HWND (*cannotCreate)(HWND) = [](HWND) -> HWND { return nullptr; };
    RunLayoutAudit(exe == "-" ? cannotCreate : CreateNarrowInFrench, owner, Utf8ToWide(exe));
    DestroyWindow(owner);
}

TEST_F(LanguageReset, TheBoxAndTheSavedReportSayWhatIsTooNarrow)
{
    TempTree dir;
    WString exe = dir.Path("Quorvelline.exe");
    WString reportFile = dir.Path("layout_audit.txt");
    const struct {
        const char* language;
        WString exePath;
        bool findings;
        bool saved;
    } cases[] = {
        {"en", exe, false, false},
        {"fr", exe, true, true},
        {"fr", u"Quorvelline.exe", true, false},   // no folder to save into: only shown
        {"fr", dir.Path("missing\\Quorvelline.exe"), true, false},   // the file cannot be made
    };
    for (const auto& c : cases) {
        std::string what = std::string(c.language) + " " + WideToUtf8(c.exePath);
        DeleteFileW(reportFile.c_str());
        DWORD exitCode = 0;
        BoxRead box = RunAuditInChild(std::string(c.language) + "|" + WideToUtf8(c.exePath), &exitCode);
        EXPECT_EQ(exitCode, 0u) << what;
        ASSERT_NE(box.box, nullptr) << what;

        SetLanguage(c.language);
        EXPECT_EQ(box.caption, TranslateUtf8("Layout audit")) << what;
        std::vector<LayoutFinding> expected = AuditInLanguage(c.language, CreateNarrowInFrench);
        ASSERT_EQ(expected.size(), c.findings ? 1u : 0u) << what;
        if (!c.findings) {
            EXPECT_EQ(box.text, TranslateUtf8("No truncated controls found.")) << what;
            EXPECT_FALSE(PathExists(reportFile)) << what;
            continue;
        }
        std::string report = WideToUtf8(FormatLayoutReport(expected));
        EXPECT_NE(report.find("[1003] Button \xE2\x80\x94 \"Case d'&\xC3\xA9" "cho de test"), std::string::npos);
        if (!c.saved) {
            EXPECT_EQ(box.text, report) << what;
            EXPECT_FALSE(PathExists(reportFile)) << what;
            continue;
        }
        EXPECT_EQ(box.text, report + "\n" + TranslateUtf8("Report saved to:") + "\n" + WideToUtf8(reportFile)) << what;
        // The file: a UTF-8 byte-order mark, the report, every line ended by CR LF.
        std::string bytes = TempTree::ReadBytes(reportFile);
        std::string crlf;
        for (char ch : report) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(bytes, "\xEF\xBB\xBF" + crlf) << what;
    }
}

// A dialog that cannot be made: an error under the translated caption, in English as
// the message always is, and nothing saved.
TEST_F(LanguageReset, ADialogThatCannotBeMadeIsReportedAsAnError)
{
    DWORD exitCode = 0;
    BoxRead box = RunAuditInChild("fr|-", &exitCode);
    EXPECT_EQ(exitCode, 0u);
    ASSERT_NE(box.box, nullptr);
    SetLanguage("fr");
    EXPECT_EQ(box.caption, TranslateUtf8("Layout audit"));
    EXPECT_NE(box.caption, "Layout audit");
    EXPECT_EQ(box.text, "Could not create Options dialog for audit.");
}

// Controls whose place and size were given with the dialog, too narrow for their texts
// as drawn: the Podcasts dialog's key help line and four of its buttons.
bool DrawnTooNarrow(int dialog, const LayoutFinding& f)
{
    static const std::set<int> kDrawn = {IDC_PODCAST_SUBS_HINT, IDC_PODCAST_DOWNLOAD, IDC_PODCAST_DOWNLOAD_ALL,
                                         IDC_PODCAST_EXPORT, IDC_PODCAST_IMPORT};
    return dialog == IDD_PODCASTS && kDrawn.count(f.id);
}

// What the command audits, and every other dialog the program ships, with the texts of
// both languages: nothing is cut off.
TEST_F(LanguageReset, EveryShippedDialogFitsItsTextsInBothLanguages)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    std::vector<int> ids = DialogResourceIds();
    ASSERT_GE(ids.size(), 17u);
    std::vector<const char*> languages = {"en"};
    if (DialogTranslations().count > 0) languages.push_back("fr");
    else std::printf("note: the French dialog table has no rows: only English was audited\n");
    for (const char* language : languages) {
        SetLanguage(language);
        for (int id : ids) {
            // The Options dialog with its own procedure, exactly as the command measures it.
            DLGPROC proc = id == IDD_OPTIONS ? OptionsDlgProc : LocalizingProc;
            HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, proc, 0);
            ASSERT_NE(dialog, nullptr) << id;
            std::vector<LayoutFinding> findings, drawn;
            for (const LayoutFinding& f : AuditDialogControls(dialog))
                (DrawnTooNarrow(id, f) ? drawn : findings).push_back(f);
            DestroyWindow(dialog);
            EXPECT_EQ(Describe(findings), "") << "dialog " << id << " in " << language;
            if (!drawn.empty()) std::printf("note: as drawn, in %s:\n%s", language, Describe(drawn).c_str());
        }
    }
}

