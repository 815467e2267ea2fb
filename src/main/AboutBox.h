#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// One value of the program's version block by index (0 company .. 7 product name,
// any other index the product version).
QString GetVersionInfoStr(int index);

// The About box: product name, version, copyright and comments.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *owner = nullptr);

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Copyright;
    QLabel *Comments;
    QPushButton *OKButton;
};
