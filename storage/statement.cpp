// The one-call prepared statement and the small helpers every statement function uses.
#include "storage/statement.h"
#include "storage/database.h"
#include <cstring>
#include <ctime>

int64_t NowSeconds()
{
    return static_cast<int64_t>(time(nullptr));
}

namespace {

// A text that starts, after spaces, with the uppercase word SELECT is a read. Any other text,
// BEGIN and COMMIT included, counts as a write.
DatabaseStep StepOf(const char* sql)
{
    while (*sql == ' ') ++sql;
    return strncmp(sql, "SELECT", 6) == 0 ? DatabaseReading : DatabaseWriting;
}

}  // namespace

bool ExecSql(const char* sql)
{
    sqlite3* db = DatabaseConnection();
    if (!db) return false;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    // Each outcome goes to the problem record of its kind, so a later success can end a problem
    // that a failure began.
    if (rc != SQLITE_OK) NoteDatabaseFailure(StepOf(sql), rc);
    else NoteDatabaseSuccess(StepOf(sql));
    return rc == SQLITE_OK;
}

Statement::Statement(const char* sql)
{
    sqlite3* db = DatabaseConnection();
    if (!db) return;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        NoteDatabaseFailure(StepOf(sql), rc);
        // With stmt_ null, Ok is false and every bind, step and column call does nothing or gives
        // an empty value.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::Check(int rc)
{
    // Stays set until Reset, so Step refuses to run with a parameter missing.
    if (rc != SQLITE_OK) bindFailed_ = true;
}

void Statement::BindText(int index, const WString& text)
{
    BindUtf8(index, WideToUtf8(text));
}

void Statement::BindUtf8(int index, const std::string& text)
{
    // SQLITE_TRANSIENT has SQLite copy the text, which is needed because BindText passes a
    // temporary string.
    if (stmt_) Check(sqlite3_bind_text(stmt_, index, text.c_str(), -1, SQLITE_TRANSIENT));
}

void Statement::BindInt(int index, int value)
{
    if (stmt_) Check(sqlite3_bind_int(stmt_, index, value));
}

void Statement::BindInt64(int index, int64_t value)
{
    if (stmt_) Check(sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value)));
}

void Statement::BindDouble(int index, double value)
{
    if (stmt_) Check(sqlite3_bind_double(stmt_, index, value));
}

int Statement::Step()
{
    if (!stmt_) return SQLITE_MISUSE;
    if (bindFailed_) return SQLITE_ERROR;
    int rc = sqlite3_step(stmt_);
    // Whether the statement only reads decides which kind of problem the outcome is noted under.
    // Masking with 0xff turns extended codes such as SQLITE_CONSTRAINT_UNIQUE into their primary
    // code.
    DatabaseStep step = sqlite3_stmt_readonly(stmt_) ? DatabaseReading : DatabaseWriting;
    // A row the schema refuses (a feed URL already subscribed) is the statement's own
    // answer, not a database that cannot be written: the caller says what it means.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE || (rc & 0xff) == SQLITE_CONSTRAINT) NoteDatabaseSuccess(step);
    else NoteDatabaseFailure(step, rc);
    return rc;
}

int Statement::Insert()
{
    if (Step() != SQLITE_DONE) return -1;
    return static_cast<int>(sqlite3_last_insert_rowid(DatabaseConnection()));
}

void Statement::Reset()
{
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    // Clearing the bindings makes any parameter not bound again NULL, rather than the previous
    // round's value.
    sqlite3_clear_bindings(stmt_);
    bindFailed_ = false;
}

WString Statement::ColumnText(int column)
{
    return Utf8ToWide(ColumnUtf8(column));
}

std::string Statement::ColumnUtf8(int column)
{
    const unsigned char* text = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
    // A NULL column gives an empty string. The length is taken after the text, so it is the length
    // of the UTF-8 form.
    if (!text) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int Statement::ColumnInt(int column)
{
    return stmt_ ? sqlite3_column_int(stmt_, column) : 0;
}

int64_t Statement::ColumnInt64(int column)
{
    return stmt_ ? static_cast<int64_t>(sqlite3_column_int64(stmt_, column)) : 0;
}

double Statement::ColumnDouble(int column)
{
    return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0;
}

bool RunWithId(const char* sql, int id)
{
    Statement st(sql);
    if (!st.Ok()) return false;
    st.BindInt(1, id);
    return st.StepDone();
}

bool RunWithValueAndId(const char* sql, int64_t value, int id)
{
    Statement st(sql);
    if (!st.Ok()) return false;
    st.BindInt64(1, value);
    st.BindInt(2, id);
    return st.StepDone();
}

bool SaveSortOrders(const char* sql, const std::vector<int>& ids, const std::vector<int>& held)
{
    Statement st(sql);
    if (!st.Ok()) return false;
    bool begun = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Orders go by position: ids {7, 3, 9} with held {1, 3, 2} skip 7, write 2 for 3 and write
        // 3 for 9.
        int order = static_cast<int>(i + 1);
        // Rows past the end of held are always written.
        if (i < held.size() && held[i] == order) continue;
        // Each row alone would be a transaction of its own, each one waiting for the disk.
        if (!begun && !(begun = ExecSql("BEGIN IMMEDIATE;"))) return false;
        // The transaction begins at the first row that changes, so an unchanged list writes
        // nothing.
        st.Reset();
        st.BindInt(1, order);
        st.BindInt(2, ids[i]);
        if (!st.StepDone()) {
            ExecSql("ROLLBACK;");
            return false;
        }
    }
    // With no row changed there is no transaction to commit, and the result is true.
    if (!begun || ExecSql("COMMIT;")) return true;
    ExecSql("ROLLBACK;");
    return false;
}
