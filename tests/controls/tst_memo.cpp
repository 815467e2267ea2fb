// The log memo: what it shows, line for line as a plain text view does, selection and copy,
// and where the view stands when lines arrive.
#include "Screenshot.h"
#include "controls/Memo.h"
#include "controls/RepaintPacer.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A memo on the second page of a tab widget, the way the main window holds its log.
struct MemoPage {
    QTabWidget tabs;
    QWidget *other = new QWidget;
    TMemo *memo = new TMemo;

    MemoPage()
    {
        tabs.addTab(other, QStringLiteral("grid"));
        tabs.addTab(memo, QStringLiteral("log"));
        tabs.resize(400, 300);
        tabs.setCurrentIndex(1);
        tabs.show();
    }

    void append(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            memo->AppendLine(QStringLiteral("line %1").arg(i));
    }
    QScrollBar *bar() const { return memo->verticalScrollBar(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(memo, Qt::Key(key), modifiers);
    }

    // One step of a script: lines, a click, a page switch or a key.
    void step(const QString &what)
    {
        if (what == "fill")
            append(1, 200);
        else if (what == "append")
            memo->AppendLine(QStringLiteral("one more"));
        else if (what == "long")
            memo->AppendLine(QStringLiteral("RX:") + QString(3000, u'x'));
        else if (what == "click")
            QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, memo->viewport()->rect().center());
        else if (what == "hide")
            tabs.setCurrentIndex(0);
        else if (what == "show")
            tabs.setCurrentIndex(1);
        else if (what == "pageup")
            key(Qt::Key_PageUp);
        else if (what == "ctrlend")
            key(Qt::Key_End, Qt::ControlModifier);
        else if (what == "ctrlhome")
            key(Qt::Key_Home, Qt::ControlModifier);
        else if (what == "right")
            memo->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        else if (what == "left")
            memo->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        else
            QFAIL(qPrintable("no step " + what));
        memo->Flush();
    }
};

// The bytes a view may keep in pictures, whatever its size.
constexpr qsizetype kPictureBound = 8 << 20;

// Where a pixel lies against the blends of a colour over the background: how far along the
// blend towards the colour, and how far off it.
struct Blend {
    double along = 0;
    double off = 0;
};
Blend blendOf(QRgb pixel, QColor colour, QColor background)
{
    const double toColour[] = {double(colour.red() - background.red()), double(colour.green() - background.green()),
                               double(colour.blue() - background.blue())};
    const double toPixel[] = {double(qRed(pixel) - background.red()), double(qGreen(pixel) - background.green()),
                              double(qBlue(pixel) - background.blue())};
    double dot = 0, length = 0;
    for (int i = 0; i < 3; ++i) {
        dot += toPixel[i] * toColour[i];
        length += toColour[i] * toColour[i];
    }
    Blend blend;
    blend.along = std::clamp(dot / length, 0.0, 1.0);
    for (int i = 0; i < 3; ++i)
        blend.off += std::pow(toPixel[i] - blend.along * toColour[i], 2);
    return blend;
}

// Pixels of the image painted mostly in the colour over the background: at least half way
// along its blend, and nearer to it than to the blend of any other colour painted, so that an
// edge the font smooths counts with its colour.
int pixelsOf(const QImage &image, QColor colour, QColor background, const QList<QColor> &painted)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const Blend mine = blendOf(pixel, colour, background);
            count += mine.along >= 0.5 && std::all_of(painted.begin(), painted.end(), [&](QColor other) {
                         return other == colour || mine.off < blendOf(pixel, other, background).off;
                     });
        }
    return count;
}

// A line of more characters than the wide one, two thirds as wide in the font: narrow letters,
// each followed by a zero-width space where the font gives every letter one width.
QString narrowerLine(const QFontMetricsF &metrics, const QString &wide)
{
    const qreal width = metrics.horizontalAdvance(wide) * 2 / 3;
    for (const QString &unit : {QStringLiteral("i"), QStringLiteral("i\u200B")}) {
        const QString line = unit.repeated(static_cast<int>(width / metrics.horizontalAdvance(unit)));
        if (line.size() > wide.size())
            return line;
    }
    return {};
}

} // namespace

class MemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Appended texts show as a plain text view shows them: an empty text gives no first
    // line, line breaks inside a text start new lines.
    void showsTheLinesAPlainTextViewShows_data()
    {
        QTest::addColumn<QStringList>("appended");
        QTest::newRow("lines") << QStringList{"a", "b", "c"};
        QTest::newRow("empty first lines") << QStringList{"", "", "a", "", "b"};
        QTest::newRow("only empty lines") << QStringList{"", ""};
        QTest::newRow("empty last line") << QStringList{"a", ""};
        QTest::newRow("LF inside") << QStringList{"a\nb", "c"};
        QTest::newRow("CR LF inside") << QStringList{"a\r\nb"};
        QTest::newRow("lone CR") << QStringList{"a\rb"};
        QTest::newRow("LF first") << QStringList{"\nx"};
        QTest::newRow("separators") << QStringList{QString("a") + QChar::ParagraphSeparator + "b" + QChar::LineSeparator + "c"};
        QTest::newRow("no-break space") << QStringList{QString("a") + QChar::Nbsp + "b"};
        QTest::newRow("tab") << QStringList{"a\tb"};
    }
    void showsTheLinesAPlainTextViewShows()
    {
        QFETCH(QStringList, appended);
        TMemo memo;
        QPlainTextEdit view;
        for (const QString &line : appended) {
            memo.AppendLine(line);
            view.appendPlainText(line);
        }
        QCOMPARE(memo.LineCount(), appended.size());
        QCOMPARE(memo.toPlainText(), view.toPlainText());
        QCOMPARE(memo.Lines(), view.toPlainText().split(u'\n'));
        memo.Clear();
        QCOMPARE(memo.LineCount(), 0);
        QCOMPARE(memo.Lines(), QStringList());
    }

    void copiesTheSelection()
    {
        MemoPage page;
        page.append(1, 3);
        page.key(Qt::Key_A, Qt::ControlModifier);
        page.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("line 1\nline 2\nline 3"));

        // A drag from the middle of the first line into the second.
        page.memo->Flush();
        QWidget *viewport = page.memo->viewport();
        const int lineHeight = page.memo->fontMetrics().height();
        const int x = 4 + page.memo->fontMetrics().horizontalAdvance(QStringLiteral("line"));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(x, 4 + lineHeight / 2));
        QTest::mouseMove(viewport, QPoint(x, 4 + lineHeight * 3 / 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x, 4 + lineHeight * 3 / 2));
        QCOMPARE(page.memo->SelectedText(), QString(" 1\nline"));
    }

    // The cap clears the memo: a selection of the cleared lines goes with them, and
    // copying afterwards copies nothing; a selection that reaches the end grows with it.
    void copyAcrossTheCap()
    {
        MemoPage page;
        page.append(1, 5);
        page.key(Qt::Key_A, Qt::ControlModifier);
        page.append(6, 6);
        page.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("line 1\nline 2\nline 3\nline 4\nline 5\nline 6"));

        QApplication::clipboard()->setText(QStringLiteral("before"));
        page.memo->Clear();
        page.append(7, 7);
        page.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        QCOMPARE(page.memo->SelectedText(), QString());
        page.key(Qt::Key_A, Qt::ControlModifier);
        page.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("line 7"));
    }

    // A view showing the last line follows new lines; one scrolled up by the user stays.
    void viewFollowsTheLastLineUnlessScrolledUp()
    {
        MemoPage page;
        page.append(1, 200);
        page.memo->Flush();
        QVERIFY(page.bar()->maximum() > 0);
        QCOMPARE(page.bar()->value(), page.bar()->maximum());
        page.append(201, 210);
        page.memo->Flush();
        QCOMPARE(page.bar()->value(), page.bar()->maximum());

        page.key(Qt::Key_PageUp);
        const int scrolled = page.bar()->value();
        QVERIFY(scrolled < page.bar()->maximum());
        page.append(211, 220);
        page.memo->Flush();
        QCOMPARE(page.bar()->value(), scrolled);
        page.key(Qt::Key_End);
        QCOMPARE(page.bar()->value(), page.bar()->maximum());
    }

    // The view follows the last line whenever the last line was in view before, whatever
    // was clicked or shown in between. Sideways it starts at the left and moves only when
    // the user moves it, by the scroll bar or to the end of the text by Ctrl+End, however
    // long the lines that come.
    void followsTheLastLine_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("follows");
        QTest::addColumn<QString>("across"); // "left", "kept" where the user left it, "right"
        QTest::newRow("click") << "fill click append" << true << "left";
        QTest::newRow("click, page switch, hidden append") << "fill click hide append show" << true << "left";
        QTest::newRow("page switch, hidden append, more") << "fill click hide append show append" << true << "left";
        QTest::newRow("scrolled up stays") << "fill pageup append" << false << "left";
        QTest::newRow("scrolled up, hidden append") << "fill pageup hide append show" << false << "left";
        QTest::newRow("long line") << "fill long" << true << "left";
        QTest::newRow("long lines") << "fill long long long" << true << "left";
        QTest::newRow("long line then short line") << "fill long append" << true << "left";
        QTest::newRow("long line hidden, short line shown") << "fill hide long show append" << true << "left";
        QTest::newRow("long lines hidden") << "fill hide long long show" << true << "left";
        QTest::newRow("scrolled right, long lines") << "fill long right long long" << true << "kept";
        QTest::newRow("scrolled right, short line") << "fill long right append" << true << "kept";
        QTest::newRow("scrolled right, hidden long lines") << "fill long right hide long long show" << true << "kept";
        QTest::newRow("scrolled back left, long lines") << "fill long right left long long" << true << "left";
        QTest::newRow("Ctrl+End") << "fill pageup ctrlend append" << true << "left";
        QTest::newRow("Ctrl+End to a long line") << "fill long pageup ctrlhome ctrlend" << true << "right";
        QTest::newRow("Ctrl+End to a long line, more long lines") << "fill long ctrlend long long" << true << "kept";
        QTest::newRow("Ctrl+Home") << "fill long ctrlend ctrlhome long" << false << "left";
    }
    void followsTheLastLine()
    {
        QFETCH(QString, steps);
        QFETCH(bool, follows);
        QFETCH(QString, across);
        MemoPage page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.tabs));
        QScrollBar *horizontal = page.memo->horizontalScrollBar();
        int userPlace = 0; // where the user last moved the view sideways
        for (const QString &step : steps.split(u' ')) {
            page.step(step);
            if (step == "right" || step == "left" || step.startsWith("ctrl"))
                userPlace = horizontal->value();
        }
        QTRY_VERIFY(page.memo->isVisible());
        QVERIFY(page.bar()->maximum() > 0);
        QCOMPARE(page.bar()->value() == page.bar()->maximum(), follows);
        if (steps.endsWith("ctrlhome long"))
            QCOMPARE(page.bar()->value(), 0);
        if (across == "left")
            QCOMPARE(horizontal->value(), 0);
        else if (across == "kept") {
            QVERIFY(userPlace > 0);
            QCOMPARE(horizontal->value(), userPlace);
        } else {
            QVERIFY(horizontal->value() > 0);
        }
        QTRY_VERIFY(qv5test::ScreenShowsAllOf(page.memo));
    }

    // Lines that arrive while the page is hidden are in view when it is shown again, and
    // a cleared memo starts again at the top.
    void hiddenPageShowsTheLastLineWhenShown()
    {
        MemoPage page;
        page.tabs.setCurrentIndex(0);
        page.append(1, 200);
        page.tabs.setCurrentIndex(1);
        QTRY_VERIFY(page.memo->isVisible());
        QCOMPARE(page.bar()->value(), page.bar()->maximum());
        QVERIFY(page.bar()->maximum() > 0);

        page.memo->Clear();
        page.append(1, 1);
        page.memo->Flush();
        QCOMPARE(page.bar()->maximum(), 0);
        QCOMPARE(page.bar()->value(), 0);
    }

    // However lines arrive, are cleared and scrolled, the screen ends up showing all of them.
    void screenShowsEveryChange()
    {
        MemoPage page;
        page.memo->AppendLine(QStringLiteral("a long line ") + QString(200, u'x'));
        for (int round = 0; round < 5; ++round) {
            page.append(1, 30 + round * 7);
            QTRY_VERIFY(qv5test::ScreenShowsAllOf(page.memo));
            page.key(Qt::Key_PageUp);
            QTRY_VERIFY(qv5test::ScreenShowsAllOf(page.memo));
            page.key(Qt::Key_End);
            page.memo->Clear();
        }
    }

    // The scroll bars look as the application style draws a scroll bar of that place.
    void scrollBarsLookAsTheStyleDrawsThem()
    {
        MemoPage page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.tabs));
        page.append(1, 200);
        page.memo->AppendLine(QString(300, u'w'));
        page.memo->Flush();
        QTRY_VERIFY(page.bar()->isVisible() && page.memo->horizontalScrollBar()->isVisible());
        QVERIFY(page.bar()->height() > 2 * 64);
        page.bar()->setValue(page.bar()->maximum() / 3);
        for (QScrollBar *shown : {page.bar(), page.memo->horizontalScrollBar()}) {
            QScrollBar plain(shown->orientation(), &page.tabs);
            plain.setRange(shown->minimum(), shown->maximum());
            plain.setPageStep(shown->pageStep());
            plain.setValue(shown->value());
            plain.resize(shown->size());
            QCOMPARE(shown->grab().toImage(), plain.grab().toImage());
        }
    }

    // A memo whose colours or font change shows its lines as a memo made with them does.
    void showsNewColoursAndFont_data()
    {
        QTest::addColumn<bool>("font");
        QTest::newRow("colours") << false;
        QTest::newRow("font") << true;
    }
    void showsNewColoursAndFont()
    {
        QFETCH(bool, font);
        const auto lines = [](TMemo &memo) {
            memo.resize(300, 200);
            for (int i = 0; i < 20; ++i)
                memo.AppendLine(QStringLiteral("RX tag %1").arg(i % 3));
            memo.Flush();
        };
        const auto change = [font](TMemo &memo) {
            if (font) {
                QFont bigger = memo.font();
                bigger.setPointSize(bigger.pointSize() + 5);
                memo.setFont(bigger);
            } else {
                QPalette colours = memo.palette();
                colours.setColor(QPalette::Base, Qt::darkBlue);
                colours.setColor(QPalette::Text, Qt::yellow);
                memo.setPalette(colours);
            }
        };
        TMemo changed;
        lines(changed);
        changed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&changed));
        const QImage before = changed.grab().toImage();
        change(changed);
        TMemo made;
        change(made);
        lines(made);
        made.show();
        QVERIFY(QTest::qWaitForWindowExposed(&made));
        for (TMemo *memo : {&changed, &made})
            memo->verticalScrollBar()->setValue(0);
        QVERIFY(changed.grab().toImage() != before);
        QCOMPARE(changed.grab().toImage(), made.grab().toImage());
    }

    // A line first painted while its window is disabled shows in the normal colours once
    // the window is enabled, and so does a later line of the same text.
    void lineFirstPaintedDisabledShowsNormallyOnceEnabled()
    {
        const QColor normal(200, 0, 0), grey(0xBE, 0xBE, 0xBE), base(Qt::white);
        const QList<QColor> painted{normal, grey};
        QWidget window;
        QPalette colours = window.palette();
        colours.setColor(QPalette::Base, base);
        colours.setColor(QPalette::Text, normal);
        colours.setColor(QPalette::Disabled, QPalette::Text, grey);
        auto *memo = new TMemo(&window);
        memo->setPalette(colours);
        memo->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setEnabled(false);
        memo->AppendLine(QStringLiteral("SUM EEROR"));
        memo->Flush();
        const QImage disabled = memo->viewport()->grab().toImage();
        QVERIFY(pixelsOf(disabled, grey, base, painted) > 0);
        QCOMPARE(pixelsOf(disabled, normal, base, painted), 0);

        window.setEnabled(true);
        memo->AppendLine(QStringLiteral("SUM EEROR"));
        memo->Flush();
        const QImage enabled = memo->viewport()->grab().toImage();
        QCOMPARE(pixelsOf(enabled, grey, base, painted), 0);
        // the first line in the normal colours, the second as the first
        const qreal ratio = enabled.devicePixelRatio();
        const int margin = 4, lineHeight = memo->fontMetrics().height();
        const QRect first(0, qRound(margin * ratio), enabled.width(), qRound(lineHeight * ratio));
        QVERIFY(pixelsOf(enabled.copy(first), normal, base, painted) > 0);
        QCOMPARE(enabled.copy(first.translated(0, first.height())), enabled.copy(first));
    }

    // Pictures of lines are kept no wider than the view and within their bound in bytes,
    // however many long distinct lines scroll by or are cleared away. A picture costs its
    // pixels and its line's text; each line in view spans the view, whatever the font.
    void keptPicturesStayWithinTheirBytes()
    {
        MemoPage page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.tabs));
        constexpr int kLineChars = 3000;
        for (int i = 0; i < 1000; ++i)
            page.memo->AppendLine(QString::number(i) + QString(kLineChars, QChar(u'\u4E00' + i)));
        page.memo->Flush();
        QWidget *viewport = page.memo->viewport();
        viewport->repaint();
        const qreal ratio = viewport->devicePixelRatio();
        const int lineHeight = page.memo->fontMetrics().height();
        const qsizetype pixels = qsizetype(viewport->width() * ratio) * qsizetype(lineHeight * ratio) * 4;
        const qsizetype text = qsizetype(QString::number(999).size() + kLineChars) * qsizetype(sizeof(QChar));
        const int linesInView = viewport->height() / lineHeight + 1;
        QVERIFY2(page.memo->KeptPictures().Count() >= page.bar()->pageStep(), "a picture of every line in view");
        QVERIFY2(page.memo->KeptPictures().Bytes() <= linesInView * (pixels + text),
                 qPrintable(QStringLiteral("%1 bytes in %2 pictures, each no wider than the view")
                                .arg(page.memo->KeptPictures().Bytes())
                                .arg(page.memo->KeptPictures().Count())));
        for (int step = 0; step < 50; ++step) {
            page.bar()->setValue(step * 20);
            page.memo->horizontalScrollBar()->setValue(step * 37);
            viewport->repaint();
            QVERIFY(page.memo->KeptPictures().Count() > 0);
            QVERIFY(page.memo->KeptPictures().Bytes() <= page.memo->KeptPicturesCap());
        }
        for (int round = 0; round < 20; ++round) {
            page.memo->Clear();
            for (int i = 0; i < 100; ++i)
                page.memo->AppendLine(QString::number(round * 100 + i) + QString(kLineChars, u'x'));
            page.memo->Flush();
            viewport->repaint();
            QVERIFY(page.memo->KeptPictures().Bytes() <= page.memo->KeptPicturesCap());
        }
    }

    // A line wider than any before, though neither the one of most characters nor the last,
    // widens the horizontal range to its end once it arrives, the scroll bar already shown.
    void horizontalRangeCoversTheWidestLine_data()
    {
        QTest::addColumn<QString>("wide");
        QTest::newRow("ASCII") << QString(150, u'W');
        QTest::newRow("kanji") << QString(150, u'\u4E00');
        // pairs the font kerns apart: laid out wider than its characters' advances
        QTest::newRow("kerned ASCII") << QStringLiteral("AA").repeated(75);
    }
    void horizontalRangeCoversTheWidestLine()
    {
        QFETCH(QString, wide);
        MemoPage page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.tabs));
        QScrollBar *horizontal = page.memo->horizontalScrollBar();
        const QString narrow = narrowerLine(QFontMetricsF(page.memo->font()), wide);
        page.memo->AppendLine(narrow);
        page.memo->Flush();
        QTRY_VERIFY(horizontal->isVisible() && horizontal->maximum() > 0);
        const QFontMetrics metrics = page.memo->fontMetrics();
        QVERIFY(wide.size() < narrow.size());
        QVERIFY(metrics.horizontalAdvance(wide) > metrics.horizontalAdvance(narrow));
        page.memo->AppendLine(wide);
        page.memo->AppendLine(QStringLiteral("x"));
        page.memo->Flush();
        page.memo->viewport()->repaint();
        const int end = metrics.horizontalAdvance(wide);
        QTRY_VERIFY2(horizontal->maximum() + page.memo->viewport()->width() >= end,
                 qPrintable(QStringLiteral("range %1 + view %2 < line %3")
                                .arg(horizontal->maximum())
                                .arg(page.memo->viewport()->width())
                                .arg(end)));
    }

    // However large the view, its pictures stay within a bound in bytes, lines past it are
    // drawn in place as their pictures show them, and a hidden page keeps none.
    void largeViewKeepsBoundedPictures()
    {
        MemoPage page;
        page.tabs.resize(3200, 2400);
        QVERIFY(QTest::qWaitForWindowExposed(&page.tabs));
        for (int i = 0; i < 300; ++i)
            page.memo->AppendLine(QString::number(i) + QString(400, QChar(u'\u4E00' + i)));
        page.memo->Flush();
        QWidget *viewport = page.memo->viewport();
        const QImage first = viewport->grab().toImage();
        QVERIFY2(page.memo->KeptPictures().Bytes() <= kPictureBound,
                 qPrintable(QString::number(page.memo->KeptPictures().Bytes())));
        QVERIFY(page.memo->KeptPictures().Count() > 0);
        QCOMPARE(viewport->grab().toImage(), first);
        QVERIFY(page.memo->KeptPictures().Bytes() <= kPictureBound);

        page.tabs.setCurrentIndex(0);
        QCOMPARE(page.memo->KeptPictures().Count(), 0);
        page.tabs.setCurrentIndex(1);
        QCOMPARE(viewport->grab().toImage(), first);
    }

    // Changes asked for within one turn of the event loop are shown together, once.
    void pacerShowsChangesTogether()
    {
        int shown = 0;
        RepaintPacer pacer([&shown] { ++shown; }, nullptr);
        for (int i = 0; i < 100; ++i)
            pacer.Request();
        QTRY_COMPARE(shown, 1);
        pacer.Request();
        pacer.Request();
        QVERIFY(pacer.Pending());
        pacer.ShowNow();
        QCOMPARE(shown, 2);
        QVERIFY(!pacer.Pending());
        pacer.ShowNow();
        QCOMPARE(shown, 2);
    }
};

QTEST_MAIN(MemoTest)
#include "tst_memo.moc"
