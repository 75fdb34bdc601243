#pragma once
// The writes of a run to task.db, kept in the order they were made. Completion marks are
// gathered and written in batches; a write that finds task.db held by another connection is kept
// and tried again later, never dropped and never waited for long on the window thread.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>

namespace tess {

class MarksWriter final : public QObject {
public:
    explicit MarksWriter(QObject *parent = nullptr);
    // Writes what is still held, waiting for task.db as long as a connection usually may.
    ~MarksWriter() override;

    // A chapter whose file is complete: its mark goes into the next batch.
    void mark(qint64 chapterId);
    // A write that keeps its place after the marks made before it, retried until it lands.
    void write(const QString &sql, const QVariantList &values);
    // Writes everything held now. False when task.db was held and something is still waiting
    // (it is tried again by a timer).
    bool flush();
    // Completion marks not yet in task.db.
    int pendingMarks() const;
    // Why task.db cannot be written when that is no passing lock (a read-only or full disk): such
    // writes are kept but not retried by the timer, since waiting would not mend them. "" otherwise.
    QString fatalError() const { return m_fatal; }
    // Called once, on the window thread, when a write meets such a fault.
    void setOnFatal(std::function<void(const QString &)> onFatal) { m_onFatal = std::move(onFatal); }

private:
    struct PendingWrite {
        QString sql;
        QVariantList values;
        int marks = 0; // completion marks it carries
    };

    QList<qint64> m_pendingMarks;
    QList<PendingWrite> m_pendingWrites;
    QTimer m_timer;
    qint64 m_lastFailure = -1;
    QString m_fatal;
    std::function<void(const QString &)> m_onFatal;
};

} // namespace tess
