// The program's database read and written natively beside the running program:
// rows set up before a dialog opens, and rows checked after it acted.
// Include it after gtest_win.h.
#pragma once
#include "e2e/support/driver.h"
#include <sqlite3.h>
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

class NativeDb {
public:
    explicit NativeDb(const WString& path)
    {
        sqlite3_open(UnixPath(path).c_str(), &db_);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~NativeDb() { sqlite3_close(db_); }
    bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    std::string Error() { return sqlite3_errmsg(db_); }
    int64_t Int(const std::string& sql)
    {
        std::vector<std::string> row = Row(sql);
        return row.empty() ? -999 : std::stoll(row[0]);
    }
    // The first column of every row, as text ("<null>" for NULL).
    std::vector<std::string> Column(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) out.push_back(Text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    // The columns of the first row, as text; empty when there is none.
    std::vector<std::string> Row(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i) out.push_back(Text(st, i));
        sqlite3_finalize(st);
        return out;
    }
    static std::string Quote(const std::string& text)
    {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }

private:
    static std::string Text(sqlite3_stmt* st, int i)
    {
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? reinterpret_cast<const char*>(t) : "<null>";
    }
    sqlite3* db_ = nullptr;
};

}  // namespace e2e
