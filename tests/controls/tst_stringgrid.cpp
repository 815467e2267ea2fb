// The result grid repaints the cells that change, together, and nothing is left unpainted.
#include "ControlHost.h"
#include "Screenshot.h"
#include "controls/StringGrid.h"

#include <QPainter>
#include <QScrollBar>
#include <QtTest>

namespace {

// Four columns of distinct cells in rows, painted through kept pictures.
void fillKeepingCells(TStringGrid &grid, int rows)
{
    grid.SetCellPainter([&grid](QPainter &painter, const QStyleOptionViewItem &option, int, int, const QString &text) {
        grid.PaintCell(painter, option.rect, text, Qt::white, Qt::black, [&](QPainter &cell, const QRect &at) {
            cell.fillRect(at, Qt::white);
            cell.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, text);
        });
        return true;
    });
    grid.SetColCount(4);
    grid.SetRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row)
        for (int col = 0; col < 4; ++col)
            grid.SetCell(col, row, QStringLiteral("cell %1.%2").arg(row).arg(col));
}

} // namespace

class StringGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tab and Shift+Tab leave the grid for the next and the previous control, from any cell.
    void tabLeavesTheGrid_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab from the first cell") << int(Qt::Key_Tab) << 0 << true;
        QTest::newRow("Tab from a middle row") << int(Qt::Key_Tab) << 1 << true;
        QTest::newRow("Shift+Tab from the last row") << int(Qt::Key_Backtab) << 2 << false;
    }
    void tabLeavesTheGrid()
    {
        QFETCH(int, key);
        QFETCH(int, row);
        QFETCH(bool, forward);
        ControlHost<TStringGrid> host;
        host.control->SetColCount(2);
        host.control->SetRowCount(4);
        for (int r = 1; r < 4; ++r)
            host.control->SetCell(0, r, QString::number(r));
        host.control->setCurrentCell(row, 0);
        QVERIFY(host.Focus());
        QTest::keyClick(host.control, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY((forward ? host.after : host.before)->hasFocus());
        QCOMPARE(host.control->currentRow(), row);
    }

    // Cells changed one by one, a marked row that moves and a painter that marks it: the
    // screen ends up as a full repaint of the grid shows it.
    void screenShowsEveryChangedCell()
    {
        TStringGrid grid;
        grid.SetColCount(3);
        grid.SetRowCount(6);
        int marked = 0;
        grid.SetCellPainter([&marked](QPainter &painter, const QStyleOptionViewItem &option, int, int row,
                                      const QString &text) {
            painter.fillRect(option.rect, Qt::white);
            painter.setPen(row == marked ? Qt::red : Qt::black);
            painter.drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter, text);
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

    // Cells a painter has the grid keep drawn look as cells drawn in place, also after the
    // grid's font changes and when the same text comes back in another colour.
    void keptCellsLookAsDrawnInPlace()
    {
        const auto draw = [](QPainter &painter, const QRect &rect, int row, const QString &text) {
            painter.fillRect(rect, Qt::white);
            painter.setPen(row % 2 ? Qt::red : Qt::black);
            painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        };
        TStringGrid inPlace, kept;
        inPlace.SetCellPainter([&](QPainter &painter, const QStyleOptionViewItem &option, int, int row,
                                   const QString &text) {
            draw(painter, option.rect, row, text);
            return true;
        });
        kept.SetCellPainter([&](QPainter &painter, const QStyleOptionViewItem &option, int, int row, const QString &text) {
            kept.PaintCell(painter, option.rect, text, Qt::white, row % 2 ? Qt::red : Qt::black,
                           [&](QPainter &cell, const QRect &at) { draw(cell, at, row, text); });
            return true;
        });
        for (TStringGrid *grid : {&inPlace, &kept}) {
            grid->SetColCount(2);
            grid->SetRowCount(5);
            for (int row = 1; row < 5; ++row)
                grid->SetCell(row % 2, row, QStringLiteral("tag %1").arg(row / 2));
            grid->resize(300, 200);
        }
        QCOMPARE(kept.grab().toImage(), inPlace.grab().toImage());
        for (TStringGrid *grid : {&inPlace, &kept}) {
            QFont bigger = grid->font();
            bigger.setPointSize(bigger.pointSize() + 4);
            grid->setFont(bigger);
        }
        QCOMPARE(kept.grab().toImage(), inPlace.grab().toImage());
    }

    // However many distinct cells scroll by, the kept cells stay within their bound in bytes.
    void keptCellsStayWithinTheirBytes()
    {
        TStringGrid grid;
        fillKeepingCells(grid, 2000);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const qsizetype cap = DrawnTexts::CapBytes(grid.viewport(), TStringGrid::kKeptScreens);
        for (int step = 0; step < 40; ++step) {
            grid.verticalScrollBar()->setValue(step * 50);
            grid.viewport()->repaint();
            QVERIFY(grid.KeptCells().Count() > 0);
            QVERIFY2(grid.KeptCells().Bytes() <= cap, qPrintable(QString::number(grid.KeptCells().Bytes())));
        }
    }

    // However large the grid, its kept cells stay within a bound in bytes; hidden, it keeps none.
    void largeGridKeepsBoundedCells()
    {
        constexpr qsizetype kBound = 8 << 20;
        TStringGrid grid;
        fillKeepingCells(grid, 300);
        for (int col = 0; col < 4; ++col)
            grid.SetColWidth(col, 790);
        grid.resize(3200, 2400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.viewport()->repaint();
        QVERIFY(grid.KeptCells().Count() > 0);
        QVERIFY2(grid.KeptCells().Bytes() <= kBound, qPrintable(QString::number(grid.KeptCells().Bytes())));
        grid.hide();
        QCOMPARE(grid.KeptCells().Count(), 0);
    }
};

QTEST_MAIN(StringGridTest)
#include "tst_stringgrid.moc"
