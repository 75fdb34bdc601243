#include "storage/database.h"

#include "base/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tess {

namespace {
constexpr int kBusyTimeoutMs = 5000;
thread_local int t_busyTimeoutMs = kBusyTimeoutMs;
thread_local DbFailure t_lastFailure = DbFailure::None;
thread_local QString t_lastFailureText;

DbFailure failureOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbFailure::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return DbFailure::ReadOnly;
    case SQLITE_FULL:
        return DbFailure::Full;
    default:
        return DbFailure::Other;
    }
}

// SQLite's reason, by its code, in Chinese.
QString sqliteReason(const SQLite::Exception &e)
{
    const QString detail = QString::fromUtf8(e.what());
    switch (e.getErrorCode() & 0xff) {
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件");
    case SQLITE_PERM:
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件只读，无法写入");
    case SQLITE_NOTADB:
        return QStringLiteral("文件不是数据库");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库文件正被其他程序使用");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，无法写入数据库");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件出错");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，无法访问数据库");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合数据表的约束");
    default:
        break;
    }
    // The names in these messages are the program's own tables and columns.
    static const struct {
        const char *english;
        const char *chinese;
    } named[] = {{"no such table: ", "数据库中没有数据表 "}, {"no such column: ", "数据表中没有列 "}};
    for (const auto &n : named) {
        if (detail.startsWith(QLatin1String(n.english)))
            return QString::fromUtf8(n.chinese) + detail.mid(qsizetype(qstrlen(n.english)));
    }
    return QStringLiteral("数据库出错（错误码 %1）").arg(e.getErrorCode());
}

// The cause of a failed call: its kind, or else the Chinese reason of the error.
QString failureText(DbFailure failure, const QString &reason)
{
    switch (failure) {
    case DbFailure::None:
        return {};
    case DbFailure::Busy:
        return QStringLiteral("数据库正被其他程序占用");
    case DbFailure::ReadOnly:
        return QStringLiteral("数据库文件无法写入，磁盘或文件为只读");
    case DbFailure::Full:
        return QStringLiteral("磁盘空间不足，数据库无法写入");
    case DbFailure::Other:
        break;
    }
    return reason;
}

// What the exception of a failed database call stands for: SQLite's result code (a DatabaseError
// of openDatabase keeps it too), or without one its words.
DbFailure failureOfException(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
        return failureOf(sqlite->getErrorCode());
    if (const auto *database = dynamic_cast<const DatabaseError *>(&e); database && database->code() >= 0)
        return failureOf(database->code());
    const QString what = QString::fromUtf8(e.what());
    if (what.contains(QLatin1String("unable to open")) || what.contains(QLatin1String("readonly")))
        return DbFailure::ReadOnly;
    return DbFailure::Other;
}

// A change of this thread went through, or failed: what lastDbFailure tells.
void noteSuccess()
{
    t_lastFailure = DbFailure::None;
    t_lastFailureText.clear();
}

void noteFailure(const std::exception &e)
{
    t_lastFailure = failureOfException(e);
    t_lastFailureText = failureText(t_lastFailure, databaseErrorText(e));
}

// The error as the program tells it: the Chinese reason with the file, and SQLite's code.
DatabaseError errorOf(const std::exception &e, const QString &file)
{
    if (const auto *known = dynamic_cast<const DatabaseError *>(&e))
        return *known;
    const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e);
    const QByteArray text = QStringLiteral("%1：%2").arg(databaseErrorText(e), databasePath(file)).toUtf8();
    return DatabaseError(text.constData(), sqlite ? sqlite->getErrorCode() : -1);
}

void bindValues(SQLite::Statement &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        const int index = i + 1;
        if (!v.isValid() || v.isNull()) {
            query.bind(index);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            query.bind(index, static_cast<int64_t>(v.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            query.bind(index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            query.bind(index, bytes.constData(), int(bytes.size()));
            break;
        }
        default:
            query.bind(index, v.toString().toStdString());
            break;
        }
    }
}

QVariant columnValue(const SQLite::Column &column)
{
    if (column.isInteger())
        return QVariant::fromValue<qint64>(column.getInt64());
    if (column.isFloat())
        return column.getDouble();
    if (column.isBlob())
        return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
    if (column.isNull())
        return QVariant();
    return QString::fromUtf8(column.getText(), column.getBytes());
}
} // namespace

QString databaseErrorText(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
        return sqliteReason(*sqlite);
    return QString::fromUtf8(e.what());
}

void warnDatabase(const QString &what, const std::exception &e)
{
    qWarning().noquote() << QStringLiteral("%1：%2").arg(what, databaseErrorText(e));
}

QString databasePath(const QString &file)
{
    if (QDir::isAbsolutePath(file))
        return file;
    return programPath(file);
}

BusyTimeoutScope::BusyTimeoutScope(int ms) : m_previous(t_busyTimeoutMs) { t_busyTimeoutMs = ms; }

BusyTimeoutScope::~BusyTimeoutScope() { t_busyTimeoutMs = m_previous; }

SQLite::Database openDatabase(const QString &file, bool writable)
{
    try {
        const int flags = writable ? (SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) : SQLite::OPEN_READONLY;
        SQLite::Database db(databasePath(file).toStdString(), flags, t_busyTimeoutMs);
        return db;
    } catch (const std::exception &e) {
        throw errorOf(e, file);
    }
}

DbRows getDatabFromSQL(const QString &sql, const QVariantList &values, const QString &file)
{
    try {
        SQLite::Database db = openDatabase(file);
        SQLite::Statement query(db, sql.toStdString());
        bindValues(query, values);
        DbRows rows;
        while (query.executeStep()) {
            DbRow row;
            const int columns = query.getColumnCount();
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(columnValue(query.getColumn(c)));
            rows.append(std::move(row));
        }
        return rows;
    } catch (const std::exception &e) {
        throw errorOf(e, file);
    }
}

bool setDatabFromSQL(const QString &sql, const QVariantList &values, const QString &file)
{
    return setDatabInTransaction({DbStatement{sql, values}}, file);
}

bool setDatabInTransaction(const QList<DbStatement> &statements, const QString &file)
{
    try {
        SQLite::Database db = openDatabase(file);
        SQLite::Transaction transaction(db);
        for (const DbStatement &statement : statements) {
            SQLite::Statement query(db, statement.sql.toStdString());
            bindValues(query, statement.values);
            query.exec();
        }
        transaction.commit();
        noteSuccess();
        return true;
    } catch (const std::exception &e) {
        noteFailure(e);
    }
    qWarning().noquote() << QStringLiteral("写入%1失败：%2").arg(file, t_lastFailureText);
    return false;
}

DbFailure lastDbFailure() { return t_lastFailure; }

QString lastDbFailureText() { return t_lastFailureText; }

QString databaseErrorReason(const std::exception &e)
{
    return failureText(failureOfException(e), databaseErrorText(e));
}

QString sqlPlaceholders(qsizetype count)
{
    QString marks;
    marks.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}

qint64 getDataTableLastId(const QString &table, const QString &file)
{
    // Table names are fixed by the program; only letters and underscores are accepted here.
    for (const QChar c : table) {
        if (!(c.isLetterOrNumber() || c == u'_'))
            return 0;
    }
    try {
        const DbRows rows = getDatabFromSQL(QStringLiteral("SELECT MAX(id) FROM %1").arg(table), {}, file);
        if (rows.isEmpty() || rows.first().isEmpty() || rows.first().first().isNull())
            return 0;
        return rows.first().first().toLongLong();
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取数据库失败"), e);
        return 0;
    }
}

QVariant getDatabSetup(const QString &key, const QVariant &defaultValue, SQLite::Database *db)
{
    try {
        auto read = [&](SQLite::Database &conn) -> QVariant {
            SQLite::Statement query(conn, "SELECT value FROM setup WHERE name = ? ORDER BY id LIMIT 1");
            query.bind(1, key.toStdString());
            if (!query.executeStep())
                return defaultValue;
            const SQLite::Column column = query.getColumn(0);
            if (column.isNull())
                return defaultValue;
            return QString::fromUtf8(column.getText(), column.getBytes());
        };
        if (db)
            return read(*db);
        // A missing file holds no setting; reading one creates nothing.
        if (!QFileInfo::exists(databasePath(QStringLiteral("system.db"))))
            return defaultValue;
        SQLite::Database own = openDatabase(QStringLiteral("system.db"));
        return read(own);
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("读取设置失败"), errorOf(e, QStringLiteral("system.db")));
        return defaultValue;
    }
}

bool updateDbSetup(const QString &key, const QVariant &value, SQLite::Database *db, const QString &file)
{
    try {
        auto write = [&](SQLite::Database &conn) {
            SQLite::Transaction transaction(conn);
            const std::string text = value.toString().toStdString();
            SQLite::Statement find(conn, "SELECT id FROM setup WHERE name = ? ORDER BY id LIMIT 1");
            find.bind(1, key.toStdString());
            if (find.executeStep()) {
                SQLite::Statement update(conn, "UPDATE setup SET value = ? WHERE name = ?");
                update.bind(1, text);
                update.bind(2, key.toStdString());
                update.exec();
            } else {
                SQLite::Statement insert(conn, "INSERT INTO setup (name, value) VALUES (?, ?)");
                insert.bind(1, key.toStdString());
                insert.bind(2, text);
                insert.exec();
            }
            transaction.commit();
        };
        if (db) {
            write(*db);
        } else {
            SQLite::Database own = openDatabase(file);
            write(own);
        }
        noteSuccess();
        return true;
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("保存设置失败"), errorOf(e, file));
        noteFailure(e);
        return false;
    }
}

bool isExistWebsite(const QString &domain)
{
    try {
        // The domain is matched as a literal prefix: LIKE wildcards in it are escaped.
        QString pattern = domain;
        pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        const DbRows rows = getDatabFromSQL(
            QStringLiteral("SELECT COUNT(*) FROM WebSites WHERE domain LIKE ? ESCAPE '\\'"), {pattern + u'%'});
        return !rows.isEmpty() && rows.first().value(0).toLongLong() > 0;
    } catch (const std::exception &e) {
        warnDatabase(QStringLiteral("查询预设网站失败"), e);
        return false;
    }
}

QString checkDatabaseFile(const QString &file)
{
    // Nothing here creates or changes a file: a missing database is only checked for whether its
    // folder would let it be created, and an existing one is opened without the create flag.
    const QString path = databasePath(file);
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("文件夹不存在：%1").arg(folder);
    // SQLite writes its journal beside the database, so the folder must be writable too.
    if (::access(folderName.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("文件夹不可写：%1").arg(folder);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.isFile())
        return QStringLiteral("不是一个文件");
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
        return QStringLiteral("文件只读或无法读取");
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE, kBusyTimeoutMs);
        // SQLite quietly falls back to read-only access when the file cannot be written.
        if (sqlite3_db_readonly(db.getHandle(), "main") != 0)
            return QStringLiteral("文件只读");
        // Reading the schema fails for a file that is not a database; BEGIN IMMEDIATE fails when
        // it cannot be locked for writing. Neither writes to the file.
        db.exec("SELECT COUNT(*) FROM sqlite_master");
        db.exec("BEGIN IMMEDIATE");
        db.exec("ROLLBACK");
        return {};
    } catch (const std::exception &e) {
        return databaseErrorText(e);
    }
}

} // namespace tess
