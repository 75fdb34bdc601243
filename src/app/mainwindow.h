#pragma once
// The main window: the task list and its commands.

#include <QMainWindow>

class QTreeWidget;

namespace tess {

class main final : public QMainWindow {
    Q_OBJECT
public:
    explicit main(QWidget *parent = nullptr);

    // Settings read at start-up and handed to the windows this one opens.
    int tipTime() const { return m_tipTime; }
    int timeout() const { return m_timeout; }
    int tryTime() const { return m_tryTime; }
    int thread() const { return m_thread; }
    QString code() const { return m_code; }

private:
    void initUI();
    void initDatas();

    QTreeWidget *ctrl_treeTasks = nullptr;
    int m_tipTime = 8;
    int m_timeout = 15;
    int m_tryTime = 3;
    int m_thread = 10;
    QString m_code;
};

} // namespace tess
