#pragma once
// Access to the two SQLite files of the program folder. Every call opens its own connection
// and closes it before returning; every value is a bound parameter.

#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace SQLite {
class Database;
}

namespace tess {

using DbRow = QVariantList;
using DbRows = QList<DbRow>;

// Its text is the reason in Chinese with the file's path.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // `code`: SQLite's result code of the failure, -1 when there is none.
    DatabaseError(const char *what, int code) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code = -1;
};

// Runs a query and returns all rows. Throws DatabaseError on any failure (missing table, a file
// that is not a database). `file` is relative to the program folder, or an absolute path.
DbRows getDatabFromSQL(const QString &sql, const QVariantList &values = {},
                       const QString &file = QStringLiteral("system.db"));

// Runs a change (CREATE, INSERT, UPDATE, DELETE) and commits it; false on any failure.
bool setDatabFromSQL(const QString &sql, const QVariantList &values = {},
                     const QString &file = QStringLiteral("system.db"));

// Runs several changes in one transaction: all of them are committed, or none.
struct DbStatement {
    QString sql;
    QVariantList values;
};
bool setDatabInTransaction(const QList<DbStatement> &statements, const QString &file);

// What the last failed change (setDatabFromSQL, setDatabInTransaction, updateDbSetup) of this
// thread met: another connection holding the file is worth waiting for, a read-only or full disk
// is not.
enum class DbFailure { None, Busy, ReadOnly, Full, Other };
DbFailure lastDbFailure();
// The cause of the last failed change in words, "" when the last change went through.
QString lastDbFailureText();
// The same words for the exception of any failed database call (opening one, for example).
QString databaseErrorReason(const std::exception &e);

// "?,?,?" with `count` marks, for an "IN (...)" of bound values. SQLite takes a limited number of
// bound values in one statement: long id lists go in parts of INT_SQL_IDS_PER_STATEMENT.
QString sqlPlaceholders(qsizetype count);
inline constexpr int INT_SQL_IDS_PER_STATEMENT = 500;

// The largest id of a table, 0 when it is empty (or cannot be read).
qint64 getDataTableLastId(const QString &table, const QString &file = QStringLiteral("system.db"));

// The stored text of a setting, or `defaultValue` (returned as given) when there is none or on
// any failure. With `db` the caller's open connection to "system.db" is used.
QVariant getDatabSetup(const QString &key, const QVariant &defaultValue = QString(),
                       SQLite::Database *db = nullptr);

// Replaces or inserts a setting; false on any failure (lastDbFailure tells which). With `db` the
// caller's connection stays open.
bool updateDbSetup(const QString &key, const QVariant &value, SQLite::Database *db = nullptr,
                   const QString &file = QStringLiteral("system.db"));

// True when a preset site's domain begins with `domain`.
bool isExistWebsite(const QString &domain);

// Absolute path of a database file name (relative names live in the program folder).
QString databasePath(const QString &file);

// Opens a connection to a database file for a caller that needs several statements on one
// connection (the settings dialog's save). Throws DatabaseError.
SQLite::Database openDatabase(const QString &file, bool writable = true);

// While one lives, connections opened on this thread wait at most `ms` for a lock held by another
// connection (5 s otherwise). The window thread keeps its waits short and retries instead.
class BusyTimeoutScope {
public:
    explicit BusyTimeoutScope(int ms);
    ~BusyTimeoutScope();
    BusyTimeoutScope(const BusyTimeoutScope &) = delete;
    BusyTimeoutScope &operator=(const BusyTimeoutScope &) = delete;

private:
    int m_previous;
};

// The reason of a database failure in Chinese. SQLite's own texts are English and are not shown:
// a DatabaseError already carries its Chinese reason and file, SQLite's errors are named by their
// code.
QString databaseErrorText(const std::exception &e);

// A console line for a database access that failed: what was being done, and why.
void warnDatabase(const QString &what, const std::exception &e);

// Checks that a database file can be opened, written and read as a database. Returns an empty
// string when it can, otherwise the reason.
QString checkDatabaseFile(const QString &file);

} // namespace tess
