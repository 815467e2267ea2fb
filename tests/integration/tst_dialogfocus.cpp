// Every dialog opens with the focus in an enabled control, and a field that opens focused has
// its whole text selected, so that typing replaces it.
#include "EveryDialog.h"

#include <optional>
#include <utility>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>

namespace {

// The text of a one-line field the user types into and whether all of it is selected; none
// for another control.
std::optional<std::pair<QString, bool>> FieldText(QWidget *w)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        w = spin->findChild<QLineEdit *>();
    auto *edit = qobject_cast<QLineEdit *>(w);
    if (!edit || edit->isReadOnly())
        return std::nullopt;
    return std::pair{edit->text(), edit->selectedText() == edit->text()};
}

} // namespace

class DialogFocusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithTheFieldTextSelected_data() { AddEveryDialog(); }
    void opensWithTheFieldTextSelected()
    {
        QFETCH(MakeDialog, make);
        DialogRig rig;
        QVERIFY(rig.start(kEveryOptionalMenu));
        const std::unique_ptr<QWidget> dialog(make(rig));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(focused->isEnabled(), qPrintable(focused->objectName()));
        const auto field = FieldText(focused);
        if (field && !field->first.isEmpty())
            QVERIFY2(field->second, qPrintable(focused->objectName() + ": " + field->first));
    }
};

QTEST_MAIN(DialogFocusTest)
#include "tst_dialogfocus.moc"
