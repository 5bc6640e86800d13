// What went wrong with the database, kept in words: a failed open, read or write noted
// with SQLite's reason, told once when it first happens, and again when an action of the
// user's could not be done because of it.
#include "storage/database.h"
#include "base/l10n.h"
#include <sqlite3.h>

namespace {

// One problem of each kind; a success of that kind ends it.
struct Problem {
    bool present = false;
    WString text;
};
Problem g_problems[3];   // by DatabaseStep
unsigned g_announcements = 0, g_failures = 0;
WString g_lastFailure;
void (*g_tell)(const WString& text, bool urgent);

const char* const kTexts[] = {
    "The database could not be opened: %s",
    "The database could not be read: %s",
    "The database could not be written: %s",
};

void Announce(const WString& text, bool urgent)
{
    ++g_announcements;
    if (g_tell) g_tell(text, urgent);
}

}  // namespace

void SetDatabaseProblemTeller(void (*tell)(const WString& text, bool urgent)) { g_tell = tell; }

void NoteDatabaseFailure(DatabaseStep step, int code)
{
    Problem& problem = g_problems[step];
    WString text = WStrPrintf(TranslateUtf8(kTexts[step]), sqlite3_errstr(code));
    bool fresh = !problem.present;
    problem.present = true;
    problem.text = text;
    ++g_failures;
    g_lastFailure = text;
    if (fresh) Announce(text, false);
}

void NoteDatabaseSuccess(DatabaseStep step)
{
    g_problems[step].present = false;
    if (step != DatabaseOpening) g_problems[DatabaseOpening].present = false;
}

WString DatabaseProblem()
{
    for (const Problem& p : g_problems)
        if (p.present) return p.text;
    return WString();
}

DatabaseActionWatch::DatabaseActionWatch() : failures_(g_failures), announcements_(g_announcements) {}

bool DatabaseActionWatch::Failed() const { return g_failures != failures_; }

void DatabaseActionWatch::SayIfFailed() const
{
    if (Failed() && g_announcements == announcements_) Announce(g_lastFailure, true);
}

void AnnounceDatabaseProblem()
{
    WString text = DatabaseProblem();
    if (!text.empty()) Announce(text, false);
}
