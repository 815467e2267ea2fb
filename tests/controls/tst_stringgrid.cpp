// The result grid repaints the cells that change, together, and nothing is left unpainted.
#include "Screenshot.h"
#include "controls/StringGrid.h"

#include <QPainter>
#include <QtTest>

class StringGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Cells changed one by one, a marked row that moves and a painter that marks it: the
    // screen ends up as a full repaint of the grid shows it.
    void screenShowsEveryChangedCell()
    {
        TStringGrid grid;
        grid.SetColCount(3);
        grid.SetRowCount(6);
        int marked = 0;
        grid.SetCellPainter([&marked](QPainter &painter, const QRect &rect, int, int row, const QString &text) {
            painter.fillRect(rect, Qt::white);
            painter.setPen(row == marked ? Qt::red : Qt::black);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
            return true;
        });
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        for (int round = 1; round <= 20; ++round) {
            marked = 1 + round % 5;
            grid.SetCell(1, marked, QString::number(round));
            grid.MarkRow(marked);
            if (round % 5 == 0)
                QTRY_VERIFY(qv5test::ScreenShowsAllOf(&grid));
        }
        QCOMPARE(grid.Cell(1, marked), QString("20"));
    }
};

QTEST_MAIN(StringGridTest)
#include "tst_stringgrid.moc"
