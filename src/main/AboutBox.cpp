/*
 * Builds the About dialog from the program's version block. GetVersionInfoStr maps an index to one
 * compiled-in version string. The constructor makes named labels from four of these strings, sets
 * them on a grid beside a stock computer icon, and ends the dialog with result 1 when OK is
 * clicked.
 */
#include "main/AboutBox.h"

#include "main/VersionInfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

// Indices 3 and 5 both give the internal name; index 6, and any index outside 0 to 7, falls to the
// default, the file version.
QString GetVersionInfoStr(int index)
{
    switch (index) {
    case 0: return QStringLiteral(QV5_COMPANY_NAME);
    case 1: return QStringLiteral(QV5_FILE_DESCRIPTION);
    case 2: return QStringLiteral(QV5_FILE_VERSION);
    case 3: return QStringLiteral(QV5_INTERNAL_NAME);
    case 4: return QStringLiteral(QV5_COPYRIGHT);
    case 5: return QStringLiteral(QV5_INTERNAL_NAME);
    case 7: return QStringLiteral(QV5_PRODUCT_NAME);
    default: return QStringLiteral(QV5_FILE_VERSION);
    }
}

namespace {
QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
} // namespace

TAboutBox::TAboutBox(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    ProgramIcon = label(QStringLiteral("ProgramIcon"), QString(), this);
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    ProductName = label(QStringLiteral("ProductName"), GetVersionInfoStr(7), this);
    Version = label(QStringLiteral("Version"), QStringLiteral("     Version ") + GetVersionInfoStr(2), this);
    Copyright = label(QStringLiteral("Copyright"), GetVersionInfoStr(4), this);
    Comments = label(QStringLiteral("Comments"), GetVersionInfoStr(1), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // done(1) ends the modal run with result 1.
    connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });

    auto *grid = new QGridLayout(this);
    // The icon spans rows 0 to 2 of column 0; Comments and the OK button span both columns below
    // it.
    grid->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1);
    grid->addWidget(Version, 1, 1);
    grid->addWidget(Copyright, 2, 1);
    grid->addWidget(Comments, 3, 0, 1, 2);
    grid->addWidget(OKButton, 4, 0, 1, 2, Qt::AlignHCenter);
    // The size is fixed at the layout's preferred size, but never under 300 by 180.
    setFixedSize(sizeHint().expandedTo(QSize(300, 180)));
}
