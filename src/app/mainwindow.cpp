#include "app/mainwindow.h"

#include "app/constants.h"
#include "storage/schema.h"
#include "storage/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>

namespace tess {

main::main(QWidget *parent) : QMainWindow(parent)
{
    setFixedSize(INT_MAIN_WINDOW_WIDTH, INT_MAIN_WINDOW_HEIGHT);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - INT_MAIN_WINDOW_WIDTH) / 2, (area.height() - INT_MAIN_WINDOW_HEIGHT) / 2);
    }
    setWindowTitle(mainWindowTitle());
    initUI();
    initDatas();
}

void main::initUI()
{
    ctrl_treeTasks = new QTreeWidget(this);
    ctrl_treeTasks->setRootIsDecorated(false);
    setCentralWidget(ctrl_treeTasks);
}

void main::initDatas()
{
    using namespace settings;
    schema::createSetupTable();
    schema::createTaskTablesAtStartup();
    m_tipTime = readInt(Key::TipTime, Reader::MainWindow);
    m_timeout = readInt(Key::Timeout, Reader::MainWindow);
    m_tryTime = readInt(Key::TryTime, Reader::MainWindow);
    m_thread = readInt(Key::Thread, Reader::MainWindow);
    m_code = readText(Key::Code, Reader::MainWindow);
}

} // namespace tess
