// Figures for the settings dialog's database work while another program holds system.db: how
// long opening the dialog (its reads) and saving (the eight keys) keep the window thread.
#include "base/constants.h"
#include "base/programfolder.h"
#include "dialogs/setuplogic.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdio>

using namespace tess;

namespace {

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setSelfPath(dir.path());
    schema::createSetupTable();

    QElapsedTimer t;
    t.start();
    SetupValues values;
    values.savePath = dir.path();
    writeSetups(values);
    std::printf("save, free database:   %8.1f ms\n", msSince(t));

    SQLite::Database other = openDatabase(STR_SETUP_DB);
    other.exec("BEGIN EXCLUSIVE");
    t.restart();
    readDialogSetups(8, {15, 3, 5, QStringLiteral("UTF-8")});
    std::printf("open, locked database: %8.1f ms (the bound: about %d ms)\n", msSince(t), INT_SETUP_DB_WAIT_MS);
    t.restart();
    QString reason;
    const QStringList failed = writeSetups(values, &reason);
    std::printf("save, locked database: %8.1f ms, %lld keys kept for this run (%s)\n", msSince(t),
                static_cast<long long>(failed.size()), reason.toUtf8().constData());
    other.exec("ROLLBACK");
    return 0;
}
