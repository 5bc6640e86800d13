// The database connection as the statement functions see it, and a prepared
// statement that lives for one call: prepared, bound, stepped and finalised there.
#pragma once
#include "base/text.h"
#include <sqlite3.h>
#include <cstdint>
#include <vector>

sqlite3* DatabaseConnection();   // null when no database is open

// Unix seconds now, in 64 bits.
int64_t NowSeconds();

// sqlite3_exec of a fixed text without parameters; false without a connection.
bool ExecSql(const char* sql);

// Gives the ids the orders 1 .. n through an "UPDATE ... SET sort_order = ? WHERE id = ?"
// statement. `held[i]` is the order the row of `ids[i]` holds now: only the rows whose
// order changes are written (a move in a long list writes its two rows), all in one
// transaction. False when it cannot be prepared or a row fails; then no row changes.
bool SaveSortOrders(const char* sql, const std::vector<int>& ids, const std::vector<int>& held);

// Runs a statement whose one parameter is a row id (a "DELETE ... WHERE id = ?");
// false when it cannot be prepared or does not finish.
bool RunWithId(const char* sql, int id);
// Runs an update of one column of one row ("UPDATE ... SET column = ? WHERE id = ?"):
// parameter 1 is `value`, 2 the id.
bool RunWithValueAndId(const char* sql, int64_t value, int id);

class Statement {
public:
    explicit Statement(const char* sql);   // prepares on the connection
    ~Statement();                          // finalises
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }

    // Parameters count from 1. Texts are bound as UTF-8 copies; a bind that
    // fails makes the next step fail instead of running with a missing value.
    void BindText(int index, const WString& text);
    void BindUtf8(int index, const std::string& text);
    void BindInt(int index, int value);
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);

    int Step();            // SQLITE_ROW, SQLITE_DONE or an error code
    bool StepDone() { return Step() == SQLITE_DONE; }
    // Steps an insert: the new row's id, or -1.
    int Insert();
    void Reset();          // ready to bind and step again

    WString ColumnText(int column);        // NULL gives an empty text
    std::string ColumnUtf8(int column);
    int ColumnInt(int column);
    int64_t ColumnInt64(int column);
    double ColumnDouble(int column);

private:
    void Check(int rc);
    sqlite3_stmt* stmt_ = nullptr;
    bool bindFailed_ = false;
};
