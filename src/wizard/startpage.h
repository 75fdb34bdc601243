#pragma once
// Page 0 of the wizard: the contents page address with its query, and the book search tool.

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tess::wizard {

class StartPage final : public QWidget {
    Q_OBJECT
public:
    StartPage(const std::function<int()> &tipSeconds, QWidget *parent = nullptr);

    QLineEdit *ctrl_address = nullptr;
    QPushButton *ctrl_query = nullptr;
    QLineEdit *ctrl_searchText = nullptr;
    QComboBox *ctrl_extra = nullptr;
    QComboBox *ctrl_engine = nullptr;
    QComboBox *ctrl_site = nullptr;
    QPushButton *ctrl_search = nullptr;
    QLabel *ctrl_note = nullptr;
};

} // namespace tess::wizard
