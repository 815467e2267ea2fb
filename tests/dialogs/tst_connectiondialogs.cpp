/*
 * Tests the two connection dialogs and their helpers. TSetTCPIPDlg edits the mode, a server
 * address split over four octet fields, and two ports. TSetIPAddr1Dlg lists the local IPv4 address
 * and mask pairs in a grid, picks the row that matches the peer, fills the octets from it, and
 * offers mode, port and network-tool controls. Both dialogs write into a TcpIpSettings only when
 * OK is pressed. The local address table is replaced through SetLocalIpv4TableForTest and reset in
 * cleanup after every test. Modal runs are driven by ModalDriver: steps queued with Next run in
 * order as each dialog or message box opens, and WaitDone reports whether all of them ran.
 */
#include "ModalDriver.h"
#include "Screenshot.h"

#include "controls/FmtEdit.h"
#include "controls/IntEdit.h"
#include "controls/RadioGroup.h"
#include "controls/StringGrid.h"
#include "dialogs/ConnectionDialogs.h"
#include "platformui/Beep.h"
#include "platform/LocalAddresses.h"

#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Lets TcpIpSettings be a data column; the toString overload lets QCOMPARE print both values on a
// mismatch.
Q_DECLARE_METATYPE(TcpIpSettings)

char *toString(const TcpIpSettings &s)
{
    // Prints the fields in the order they are brace-initialised here: TCPPort, fTCPServer,
    // TCPServPort, then TCPServAddr in quotes. qstrdup gives QTest a heap copy, which it frees
    // itself.
    return qstrdup(qPrintable(QStringLiteral("{%1, %2, %3, \"%4\"}").arg(s.TCPPort).arg(s.fTCPServer).arg(s.TCPServPort).arg(s.TCPServAddr)));
}

namespace {

using qv5test::ModalDialog;
using qv5test::ModalDriver;

// The two settings differ only in the server flag: own port 3335, peer port 10777, peer address
// 192.168.1.200.
const TcpIpSettings kClient{3335, 0, 10777, QStringLiteral("192.168.1.200")};
const TcpIpSettings kServer{3335, 1, 10777, QStringLiteral("192.168.1.200")};

// A local address table from "address/mask" texts.
std::vector<platform::Ipv4Entry> Table(const QStringList &pairs)
{
    std::vector<platform::Ipv4Entry> table;
    for (const QString &pair : pairs)
        table.push_back({QHostAddress(pair.section(u'/', 0, 0)).toIPv4Address(),
                         QHostAddress(pair.section(u'/', 1, 1)).toIPv4Address()});
    return table;
}

QStringList Texts(const QList<TFmtEdit *> &fields)
{
    QStringList texts;
    for (const TFmtEdit *field : fields)
        texts << field->GetText();
    return texts;
}

// '1' for an enabled field, '0' for a disabled one.
QString Enabled(const QList<QWidget *> &fields)
{
    // For example, four octet fields with only the last one enabled give "0001".
    QString pattern;
    for (const QWidget *field : fields)
        pattern += field->isEnabled() ? u'1' : u'0';
    return pattern;
}

QList<TFmtEdit *> Octets(const TSetIPAddr1Dlg &d)
{
    // The four octet fields in address order, first octet first.
    return {d.Ed_CIP1, d.Ed_CIP2, d.Ed_CIP3, d.Ed_CIP4};
}

QList<TFmtEdit *> Octets(const TSetTCPIPDlg &d)
{
    return {d.EdTCPIP1_1, d.EdTCPIP1_2, d.EdTCPIP1_3, d.EdTCPIP1_4};
}

QList<QWidget *> Widgets(const QList<TFmtEdit *> &fields)
{
    // Turns the field list into a QWidget list so that it can be passed to Enabled.
    return {fields.begin(), fields.end()};
}

// Runs EditIPAddr ("ip") or EditTCPIPSetting ("tcpip") on settings.
int RunEdit(const QString &kind, TcpIpSettings &settings)
{
    // Both runs have no parent; the data expects 1 after OK and 0 after Cancel or Escape.
    return kind == u"ip" ? EditIPAddr(nullptr, settings) : EditTCPIPSetting(nullptr, settings);
}

std::unique_ptr<TAddressDialog> MakeDialog(const QString &kind, const TcpIpSettings &settings)
{
    // The IP dialog takes the settings in its constructor, while the TCP/IP dialog is filled
    // afterwards with the mode click run. Both are returned through TAddressDialog so that exec
    // and DottedAddress work for either kind.
    if (kind == u"ip")
        return std::make_unique<TSetIPAddr1Dlg>(nullptr, settings);
    auto dialog = std::make_unique<TSetTCPIPDlg>();
    dialog->Fill(settings, true);
    return dialog;
}

// Applies edits to a dialog: "name=text" sets a field's text, a bare name clicks that button
// (a radio button stretched by its group takes no mouse click at its centre).
void Apply(ModalDialog &d, const QStringList &edits)
{
    for (const QString &edit : edits) {
        // Only the first '=' splits an edit, so any text after it is kept whole.
        if (edit.contains(u'='))
            d.SetText(edit.section(u'=', 0, 0), edit.section(u'=', 1));
        else if (auto *button = d.Find<QAbstractButton>(edit))
            button->click();
        else
            QFAIL(qPrintable(QStringLiteral("no button ") + edit));
    }
}

// The text a control shows: a group's title (with its items), a label's or a button's text.
QString ShownText(const QWidget *widget)
{
    // Radio groups are checked first, so that they give their title and every button text joined
    // by '|', not only the title.
    if (const auto *radio = qobject_cast<const TRadioGroup *>(widget)) {
        QStringList items{radio->title()};
        for (int i = 0; i < radio->Count(); ++i)
            items << radio->Button(i)->text();
        return items.join(u'|');
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    // An empty name in texts() points at the dialog itself, so its window title is compared.
    return widget->windowTitle();
}

// Installs a fake network settings tool that records its arguments beside itself.
void InstallFakeTool(const QString &dir, const QString &name)
{
    QFile script(dir + u'/' + name);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its arguments into "<its own path>.ran", so each tool leaves its own
    // record.
    script.write("#!/bin/sh\necho \"$@\" > \"$0.ran\"\n");
    script.close();
    // The owner execute bit lets the script be found and run through PATH.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class ConnectionDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { platform::ResetBeepCount(); }
    // Each test that fakes the local table leaves the real table in place for the next test.
    void cleanup() { platform::SetLocalIpv4TableForTest(std::nullopt); }

    // ---- GetToken and the local address table -----------------------------------------------

    void getToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiters");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("position");
        QTest::newRow("first of several") << "192.168.1.2" << "." << "192" << true << 4;
        // Without a delimiter the whole text is the token, and the position is one past its end: 7
        // for "reader".
        QTest::newRow("none: whole text") << "reader" << "." << "reader" << false << 7;
        QTest::newRow("empty text") << "" << "." << "" << false << 1;
        // A leading delimiter gives an empty token that still counts as found, at position 1.
        QTest::newRow("delimiter first") << ".5" << "." << "" << true << 1;
        QTest::newRow("delimiter last") << "ab." << "." << "ab" << true << 3;
        // Any character of the set ends the token: ',' at position 2 comes before '.'.
        QTest::newRow("any of a set") << "a,b.c" << ".," << "a" << true << 2;
        // With an empty set nothing is ever found, so the whole text comes back with position 4.
        QTest::newRow("empty set") << "a.b" << "" << "a.b" << false << 4;
    }
    void getToken()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiters);
        const Token token = GetToken(text, delimiters);
        QTEST(token.Text, "token");
        QTEST(token.Found, "found");
        QTEST(token.Position, "position");
    }

    void localTableLeavesOutLoopback()
    {
        platform::SetLocalIpv4TableForTest(Table({"127.0.0.1/255.0.0.0", "192.168.3.4/255.255.255.0", "10.0.0.5/255.0.0.0"}));
        const auto table = platform::LocalIpv4Table();
        QCOMPARE(table.size(), std::size_t(2));
        QCOMPARE(table[0].address, 0xC0A80304u);
        QCOMPARE(table[0].mask, 0xFFFFFF00u);
        QCOMPARE(table[1].address, 0x0A000005u);
    }

    void machineTableHasOnlyOwnIpv4Addresses()
    {
        for (const platform::Ipv4Entry &entry : platform::LocalIpv4Table()) {
            QVERIFY(entry.address != 0x7F000001u);
            QVERIFY(QNetworkInterface::allAddresses().contains(QHostAddress(entry.address)));
        }
    }

    // ---- TSetTCPIPDlg ----------------------------------------------------------------------

    void tcpipFillSplitsAddress_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("fields");
        // "initial" is put into all four fields first, so that the data shows which fields Fill
        // leaves untouched.
        QTest::newRow("dotted") << "" << "192.168.1.200" << QStringList{"192", "168", "1", "200"};
        // Without dots only the fourth field is set, and the other three keep their "9".
        QTest::newRow("no dots: all in the last") << "9" << "reader" << QStringList{"9", "9", "9", "reader"};
        QTest::newRow("no dots, fresh dialog") << "" << "200" << QStringList{"", "", "", "200"};
        // With one dot the first token goes to the first field and the rest to the fourth; the two
        // middle fields keep "9".
        QTest::newRow("one dot") << "9" << "10.1" << QStringList{"10", "9", "9", "1"};
        // The fourth field takes everything after the third dot, "4.5".
        QTest::newRow("more than three dots") << "" << "1.2.3.4.5" << QStringList{"1", "2", "3", "4.5"};
        QTest::newRow("empty") << "9" << "" << QStringList{"9", "9", "9", ""};
        // An octet above 255 is shown as 255.
        QTest::newRow("octet above 255 saturates") << "" << "10.0.0.300" << QStringList{"10", "0", "0", "255"};
    }
    void tcpipFillSplitsAddress()
    {
        QFETCH(QString, initial);
        QFETCH(QString, address);
        TSetTCPIPDlg dialog;
        for (TFmtEdit *field : Octets(dialog))
            field->SetText(initial);
        dialog.Fill({3335, 0, 10777, address}, true);
        QTEST(Texts(Octets(dialog)), "fields");
    }

    void tcpipModeEnabling_data()
    {
        QTest::addColumn<int>("fTCPServer");
        QTest::addColumn<bool>("runClick");
        QTest::addColumn<bool>("forceClient");
        QTest::addColumn<int>("userPick");
        QTest::addColumn<int>("index");
        // RadioGroup1, address fields, EdTCPServPort, EdTCPPort
        QTest::addColumn<QString>("enabled");
        // Order of the flags: RadioGroup1, the four octets, EdTCPServPort, EdTCPPort. A client
        // enables the address and the server port but not its own port.
        QTest::newRow("client") << 0 << true << false << -1 << 0 << "1111110";
        // A server enables only the mode group and its own listening port.
        QTest::newRow("server") << 1 << true << false << -1 << 1 << "1000001";
        QTest::newRow("any non-zero flag is server") << 2 << true << false << -1 << 1 << "1000001";
        // Fill without the click sets the index but applies no enabling, so every field stays
        // enabled.
        QTest::newRow("server without click: all enabled") << 1 << false << false << -1 << 1 << "1111111";
        // ForceClient selects the client and disables the mode group, so the mode can't be changed
        // back.
        QTest::newRow("forced client") << 1 << false << true << -1 << 0 << "0111111";
        // Clicking a button applies the same enabling as the mode click run by Fill.
        QTest::newRow("user picks server") << 0 << true << false << 1 << 1 << "1000001";
        QTest::newRow("user picks client") << 1 << true << false << 0 << 0 << "1111110";
    }
    void tcpipModeEnabling()
    {
        QFETCH(int, fTCPServer);
        QFETCH(bool, runClick);
        QFETCH(bool, forceClient);
        QFETCH(int, userPick);
        TSetTCPIPDlg dialog;
        dialog.Fill({3335, fTCPServer, 10777, QStringLiteral("192.168.1.200")}, runClick);
        if (forceClient)
            dialog.ForceClient();
        if (userPick >= 0)
            dialog.RadioGroup1->Button(userPick)->click();
        QTEST(dialog.RadioGroup1->ItemIndex(), "index");
        QTEST(Enabled(QList<QWidget *>{dialog.RadioGroup1} + Widgets(Octets(dialog)) + QList<QWidget *>{dialog.EdTCPServPort, dialog.EdTCPPort}),
              "enabled");
        // The flag read back equals the index, so a flag of 2 on input comes back as 1.
        QCOMPARE(dialog.Values().fTCPServer, dialog.RadioGroup1->ItemIndex());
    }

    // ---- TSetIPAddr1Dlg --------------------------------------------------------------------

    void ipAddrGrid_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QStringList>("rows");
        // Row 0 holds the two column headings; the pairs follow in table order, in dotted form.
        QTest::newRow("two pairs") << QStringList{"192.168.0.10/255.255.255.0", "10.0.0.5/255.0.0.0"}
                                   << QStringList{"IP Address|NET MASK", "192.168.0.10|255.255.255.0", "10.0.0.5|255.0.0.0"};
        QTest::newRow("empty table") << QStringList{} << QStringList{"IP Address|NET MASK"};
    }
    void ipAddrGrid()
    {
        QFETCH(QStringList, table);
        platform::SetLocalIpv4TableForTest(Table(table));
        TSetIPAddr1Dlg dialog(nullptr, kServer);
        const TStringGrid *grid = dialog.StringGrid1;
        QStringList rows;
        for (int row = 0; row < grid->RowCount(); ++row)
            rows << grid->Cell(0, row) + u'|' + grid->Cell(1, row);
        QTEST(rows, "rows");
        // The column widths are fixed at 225 and 175, whatever the grid holds.
        QCOMPARE(grid->columnWidth(0), 225);
        QCOMPARE(grid->columnWidth(1), 175);
    }

    // The start dialog opens in its grid of local addresses; Tab and Shift+Tab leave the grid
    // for the mode buttons and, backwards, the last button.
    void ipAddrTabLeavesTheGrid()
    {
        platform::SetLocalIpv4TableForTest(Table({"192.168.0.10/255.255.255.0", "10.0.0.5/255.0.0.0"}));
        TSetIPAddr1Dlg dialog(nullptr, kServer);
        QStringList visited;
        ModalDriver driver;
        // The dialog opens with the focus in the grid. Tab goes to a mode button, the first
        // Shift+Tab comes back to the grid, and the second goes to CancelBtn.
        driver.Next([&visited](ModalDialog &d) {
            const auto focusName = [] { return QApplication::focusWidget()->objectName(); };
            visited << focusName();
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab}) {
                QTest::keyClick(QApplication::focusWidget(), key,
                                key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                visited << focusName();
            }
            // Cancel ends the modal run, so that ShowModal returns and the driver can finish.
            d.PressCancel();
        });
        dialog.ShowModal();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QCOMPARE(visited.size(), 4);
        QVERIFY2(visited[1].startsWith(u"RGIPMode_"), qPrintable(visited[1]));
        // Which mode button gets the focus is not checked; only its group prefix is.
        visited[1] = QStringLiteral("RGIPMode");
        QCOMPARE(visited, (QStringList{"StringGrid1", "RGIPMode", "StringGrid1", "CancelBtn"}));
    }

    void ipAddrPeer_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("peer");
        // Rows are grid rows, with the heading in row 0, so 1 is the first pair; -1 means no row
        // is chosen.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("octets");
        QTest::addColumn<QString>("enabled");
        const QStringList two{"192.168.0.10/255.255.255.0", "10.0.0.5/255.255.255.0"};
        QTest::newRow("same /24 network") << two << "10.0.0.77" << 2 << QStringList{"10", "0", "0", "77"} << "0001";
        // When no pair matches, the first pair is chosen and its local address replaces the
        // peer's.
        QTest::newRow("no pair in the network: first pair")
            << two << "172.16.3.4" << 1 << QStringList{"192", "168", "0", "10"} << "0001";
        QTest::newRow("last matching pair wins")
            << QStringList{"10.0.0.5/255.255.255.0", "10.0.0.6/255.255.0.0"} << "10.0.0.9" << 2
            << QStringList{"10", "0", "0", "9"} << "0011";
        QTest::newRow("fourth octet not compared")
            << two << "192.168.0.200" << 1 << QStringList{"192", "168", "0", "200"} << "0001";
        QTest::newRow("zero mask never matches")
            << QStringList{"10.0.0.5/0.0.0.0", "192.168.1.2/255.255.255.0"} << "10.0.0.9" << 1
            << QStringList{"10", "0", "0", "5"} << "1111";
        QTest::newRow("mask octet below 255 leaves the field enabled")
            << QStringList{"172.16.5.1/255.255.240.0"} << "172.16.9.9" << 1 << QStringList{"172", "16", "9", "9"} << "0011";
        QTest::newRow("host octet stays editable under a /32 mask")
            << QStringList{"10.8.0.2/255.255.255.255"} << "10.8.0.1" << 1 << QStringList{"10", "8", "0", "1"} << "0001";
        QTest::newRow("peer no address: first pair")
            << two << "reader" << 1 << QStringList{"192", "168", "0", "10"} << "0001";
        // With no pairs, nothing is chosen and the peer's address is shown with every field
        // editable; text that is no address leaves all four fields empty.
        QTest::newRow("empty table: peer shown, all editable")
            << QStringList{} << "192.168.1.200" << -1 << QStringList{"192", "168", "1", "200"} << "1111";
        QTest::newRow("empty table, peer no address: fields empty")
            << QStringList{} << "10.0.0" << -1 << QStringList{"", "", "", ""} << "1111";
    }
    void ipAddrPeer()
    {
        QFETCH(QStringList, table);
        QFETCH(QString, peer);
        platform::SetLocalIpv4TableForTest(Table(table));
        TSetIPAddr1Dlg dialog(nullptr, {3335, 1, 10777, peer});
        QTEST(dialog.SelectedRow(), "row");
        // The grid selection agrees with SelectedRow, -1 included.
        QTEST(dialog.StringGrid1->SelectionTopLeft().y(), "row");
        QTEST(Texts(Octets(dialog)), "octets");
        QTEST(Enabled(Widgets(Octets(dialog))), "enabled");
    }

    void ipAddrModeAndPorts_data()
    {
        QTest::addColumn<int>("fTCPServer");
        QTest::addColumn<int>("userPick");
        QTest::addColumn<int>("index");
        // Ed_CPortNum, Ed_SPortNum
        QTest::addColumn<QString>("enabled");
        // Ed_CPortNum holds the peer's port and is enabled for a client; Ed_SPortNum holds the
        // PC's own port and is enabled for a server.
        QTest::newRow("client") << 0 << -1 << 0 << "10";
        QTest::newRow("server") << 1 << -1 << 1 << "01";
        // -1 counts as server, like any flag other than zero.
        QTest::newRow("any non-zero flag is server") << -1 << -1 << 1 << "01";
        QTest::newRow("user picks server") << 0 << 1 << 1 << "01";
        QTest::newRow("user picks client") << 1 << 0 << 0 << "10";
    }
    void ipAddrModeAndPorts()
    {
        QFETCH(int, fTCPServer);
        QFETCH(int, userPick);
        // TCPPort 70000 is above the range of Ed_SPortNum, so it is shown as 64000.
        TSetIPAddr1Dlg dialog(nullptr, {70000, fTCPServer, 10777, QStringLiteral("192.168.1.200")});
        if (userPick >= 0)
            dialog.RGIPMode->Button(userPick)->click();
        QTEST(dialog.RGIPMode->ItemIndex(), "index");
        QTEST(Enabled({dialog.Ed_CPortNum, dialog.Ed_SPortNum}), "enabled");
        QCOMPARE(dialog.Ed_CPortNum->GetValue(), 10777);
        QCOMPARE(dialog.Ed_SPortNum->GetValue(), 64000); // saturated to the field's range
    }

    void ipAddrChoosingRowFillsOctets_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("octets");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("click /20 row") << "click" << 2 << QStringList{"172", "16", "5", "1"} << "0011";
        QTest::newRow("click zero-mask row") << "click" << 3 << QStringList{"10", "1", "2", "3"} << "1111";
        // Clicking the chosen row again still fills the octets, and the local 10 replaces the
        // peer's 99.
        QTest::newRow("click the chosen row again") << "click" << 1 << QStringList{"192", "168", "0", "10"} << "0001";
        QTest::newRow("arrow down") << "down" << 2 << QStringList{"172", "16", "5", "1"} << "0011";
    }
    void ipAddrChoosingRowFillsOctets()
    {
        QFETCH(QString, how);
        QFETCH(int, row);
        platform::SetLocalIpv4TableForTest(
            Table({"192.168.0.10/255.255.255.0", "172.16.5.1/255.255.240.0", "10.1.2.3/0.0.0.0"}));
        TSetIPAddr1Dlg dialog(nullptr, {3335, 1, 10777, QStringLiteral("192.168.0.99")});
        // The grid must be shown for its item rectangles to take mouse clicks.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Ed_CIP4->GetText(), QStringLiteral("99"));
        TStringGrid *grid = dialog.StringGrid1;
        if (how == u"down") {
            QTest::keyClick(grid, Qt::Key_Down);
        } else {
            // Table item rows start one below the grid rows that SelectedRow counts, because the
            // heading is row 0.
            const QRect cell = grid->visualItemRect(grid->item(row - 1, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        QCOMPARE(dialog.SelectedRow(), row);
        QTEST(Texts(Octets(dialog)), "octets");
        QTEST(Enabled(Widgets(Octets(dialog))), "enabled");
    }

    void ipAddrPaintsChosenRowAqua()
    {
        platform::SetLocalIpv4TableForTest(Table({"192.168.0.10/255.255.255.0", "10.0.0.5/255.0.0.0"}));
        TSetIPAddr1Dlg dialog(nullptr, {3335, 1, 10777, QStringLiteral("10.9.9.9")});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TStringGrid *grid = dialog.StringGrid1;
        const QColor aqua(0x00, 0xFF, 0xFF);
        const QColor plain = grid->palette().color(QPalette::Base);
        // A point right of the text in each data row's cells.
        const auto colourAt = [grid](int row, int col) {
            const QRect cell = grid->visualItemRect(grid->item(row - 1, col));
            // Each sample is taken 4 pixels inside the cell's right edge, where the short address
            // texts don't reach, so it shows the fill.
            return QColor(grid->viewport()->grab().toImage().pixel(cell.right() - 4, cell.center().y()));
        };
        QCOMPARE(colourAt(2, 0), aqua);
        QCOMPARE(colourAt(2, 1), aqua);
        QCOMPARE(colourAt(1, 0), plain);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
        // Clicking row 1 moves the fill: row 1 turns aqua and row 2 goes back to the base colour.
        QCOMPARE(colourAt(1, 1), aqua);
        QCOMPARE(colourAt(2, 1), plain);
    }

    void networkButton_data()
    {
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("none installed: message") << QStringList{} << "" << "";
        // With both tools on the path the connection editor is started, with no arguments.
        QTest::newRow("connection editor") << QStringList{"gnome-control-center", "nm-connection-editor"} << "nm-connection-editor" << "";
        // The settings panel alone is started with the single argument "network".
        QTest::newRow("desktop settings panel") << QStringList{"gnome-control-center"} << "gnome-control-center" << "network";
    }
    void networkButton()
    {
        QFETCH(QStringList, tools);
        QFETCH(QString, started);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &tool : tools)
            InstallFakeTool(dir.path(), tool);
        const QByteArray oldPath = qgetenv("PATH");
        // PATH holds only the temporary directory, so the dialog can find nothing but the fake
        // tools; the scope guard puts the old PATH back on every return.
        qputenv("PATH", QFile::encodeName(dir.path()));
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });

        TSetIPAddr1Dlg dialog(nullptr, kClient);
        QString message;
        ModalDriver driver;
        // Only when no tool exists does a message box open; the step reads its text and closes it.
        if (started.isEmpty()) {
            driver.Next([&message](ModalDialog &d) {
                message = d.MessageText();
                d.PressOk();
            });
        }
        dialog.BtNetwork->click();
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        if (started.isEmpty()) {
            QCOMPARE(message, QStringLiteral("ネットワーク接続の設定ツールが見つかりません。"));
            return;
        }
        QFile ran(dir.filePath(started + QStringLiteral(".ran")));
        // The tool runs as a separate process, so the test polls until its record file has
        // content.
        QTRY_VERIFY(ran.exists() && ran.size() > 0);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QTEST(QString::fromUtf8(ran.readAll()).trimmed(), "arguments");
        // Exactly one tool ran, and it was the expected one.
        for (const QString &tool : tools)
            QCOMPARE(QFile::exists(dir.filePath(tool + QStringLiteral(".ran"))), tool == started);
    }

    // ---- Both dialogs ----------------------------------------------------------------------

    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("ip caption") << "ip" << "" << "ＰＣ側のＴＣＰ／ＩＰの設定";
        QTest::newRow("ip Label10") << "ip" << "Label10" << "ＰＣのTCP/IPの設定";
        QTest::newRow("ip RGIPMode") << "ip" << "RGIPMode" << "TCP/IP動作モード（PC側）|クライアント|サーバー";
        QTest::newRow("ip peer group") << "ip" << "GroupBox1" << "接続先";
        QTest::newRow("ip address label") << "ip" << "Label1" << "IPアドレス";
        QTest::newRow("ip client port label") << "ip" << "Label2" << "ポート番号";
        QTest::newRow("ip server port label") << "ip" << "Label3" << "ポート番号";
        QTest::newRow("ip BtNetwork") << "ip" << "BtNetwork" << "ネットワーク接続...";
        QTest::newRow("ip OKBtn") << "ip" << "OKBtn" << "接続";
        QTest::newRow("ip CancelBtn") << "ip" << "CancelBtn" << "キャンセル";
        QTest::newRow("tcpip caption") << "tcpip" << "" << "LAN接続の設定";
        QTest::newRow("tcpip RadioGroup1") << "tcpip" << "RadioGroup1" << "動作モード|クライアント|サーバー";
        QTest::newRow("tcpip server group") << "tcpip" << "GroupBox1" << "サーバモード";
        QTest::newRow("tcpip server port label") << "tcpip" << "Label1" << "ポート番号";
        QTest::newRow("tcpip client group") << "tcpip" << "GroupBox2" << "クライアントモード";
        QTest::newRow("tcpip address label") << "tcpip" << "Label2" << "サーバのアドレス";
        QTest::newRow("tcpip client port label") << "tcpip" << "Label3" << "ポート番号";
        QTest::newRow("tcpip OKBtn") << "tcpip" << "OKBtn" << "設定";
        QTest::newRow("tcpip CancelBtn") << "tcpip" << "CancelBtn" << "キャンセル";
    }
    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        std::unique_ptr<QDialog> dialog;
        if (kind == u"ip")
            dialog = std::make_unique<TSetIPAddr1Dlg>(nullptr, kClient);
        else
            dialog = std::make_unique<TSetTCPIPDlg>();
        // An empty name means the dialog's own caption.
        const QWidget *widget = name.isEmpty() ? dialog.get() : dialog->findChild<QWidget *>(name);
        QVERIFY(widget);
        QTEST(ShownText(widget), "text");
    }

    void editWritesBackOnlyOnOk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<TcpIpSettings>("before");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<TcpIpSettings>("after");
        const QStringList lan{"192.168.1.10/255.255.255.0"};
        QTest::newRow("tcpip client fields") << "tcpip" << lan << kClient << QStringList{"EdTCPIP1_4=7", "EdTCPServPort=5000"}
                                             << "OKBtn" << 1 << TcpIpSettings{3335, 0, 5000, "192.168.1.7"};
        // Clicking "RadioGroup1_1" selects the server, and EdTCPPort writes TCPPort.
        QTest::newRow("tcpip to server") << "tcpip" << lan << kClient << QStringList{"RadioGroup1_1", "EdTCPPort=4000"}
                                         << "OKBtn" << 1 << TcpIpSettings{4000, 1, 10777, "192.168.1.200"};
        // Octets are written back as numbers, so "+5" and "007" become 5 and 7.
        QTest::newRow("tcpip octets written as numbers")
            << "tcpip" << lan << kClient << QStringList{"EdTCPIP1_1=+5", "EdTCPIP1_2=007"} << "OKBtn" << 1
            << TcpIpSettings{3335, 0, 10777, "5.7.1.200"};
        QTest::newRow("tcpip server flag 2 comes back as 1")
            << "tcpip" << lan << TcpIpSettings{3335, 2, 10777, "192.168.1.200"} << QStringList{} << "OKBtn" << 1 << kServer;
        // Cancel leaves the settings untouched, even after the mode was changed, and returns 0.
        QTest::newRow("tcpip cancel") << "tcpip" << lan << kClient << QStringList{"EdTCPIP1_4=7", "RadioGroup1_1"}
                                      << "CancelBtn" << 0 << kClient;
        QTest::newRow("ip host part and server port") << "ip" << lan << kServer << QStringList{"Ed_CIP4=42", "Ed_SPortNum=4000"}
                                                      << "OKBtn" << 1 << TcpIpSettings{4000, 1, 10777, "192.168.1.42"};
        QTest::newRow("ip to client") << "ip" << lan << kServer << QStringList{"RGIPMode_0", "Ed_CPortNum=20000"} << "OKBtn"
                                      << 1 << TcpIpSettings{3335, 0, 20000, "192.168.1.200"};
        // A peer outside every pair falls back to the first pair, whose local address is written
        // back.
        QTest::newRow("ip peer elsewhere takes the local address")
            << "ip" << lan << TcpIpSettings{3335, 1, 10777, "10.0.0.1"} << QStringList{} << "OKBtn" << 1
            << TcpIpSettings{3335, 1, 10777, "192.168.1.10"};
        QTest::newRow("ip cancel") << "ip" << lan << kServer << QStringList{"Ed_CIP4=42", "RGIPMode_0"} << "CancelBtn" << 0
                                   << kServer;
        QTest::newRow("ip escape") << "ip" << lan << kServer << QStringList{"Ed_CIP4=42"} << "Escape" << 0 << kServer;
    }
    void editWritesBackOnlyOnOk()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, table);
        QFETCH(TcpIpSettings, before);
        QFETCH(QStringList, edits);
        QFETCH(QString, button);
        platform::SetLocalIpv4TableForTest(Table(table));
        ModalDriver driver;
        QString caption;
        // The step records the caption, applies the edits, then presses the named button or sends
        // Escape to the focused widget.
        driver.Next([&](ModalDialog &d) {
            caption = d.Widget()->windowTitle();
            Apply(d, edits);
            if (button == u"Escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                d.Press(button);
        });
        TcpIpSettings settings = before;
        QTEST(RunEdit(kind, settings), "result");
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QTEST(settings, "after");
        // The caption for "tcpip" here differs from the one a default-constructed TSetTCPIPDlg
        // shows in texts(), so EditTCPIPSetting sets its own caption.
        QCOMPARE(caption, kind == u"ip" ? QStringLiteral("ＰＣ側のＴＣＰ／ＩＰの設定") : QStringLiteral("接続"));
    }

    void okRefusedWhileAnOctetIsNoNumber_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<TcpIpSettings>("before");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("address");
        QTest::newRow("tcpip empty octet") << "tcpip" << kClient << "EdTCPIP1_2" << "" << "192.5.1.200";
        // A dotless host fills only the fourth field, so the first field of a fresh dialog stays
        // empty and OK is refused.
        QTest::newRow("tcpip text from a dotless host") << "tcpip" << TcpIpSettings{3335, 0, 10777, "reader"} << "EdTCPIP1_1"
                                                        << "" << "";
        QTest::newRow("tcpip fraction") << "tcpip" << kClient << "EdTCPIP1_4" << "4.5" << "192.168.1.5";
        QTest::newRow("ip empty host octet") << "ip" << kClient << "Ed_CIP4" << "" << "192.168.1.5";
    }
    void okRefusedWhileAnOctetIsNoNumber()
    {
        QFETCH(QString, kind);
        QFETCH(TcpIpSettings, before);
        QFETCH(QString, field);
        QFETCH(QString, bad);
        QFETCH(QString, address);
        platform::SetLocalIpv4TableForTest(Table({"192.168.1.10/255.255.255.0"}));
        // An empty expected address marks the dotless row, which is fixed by filling all four
        // octets.
        const bool dotless = address.isEmpty();
        const auto dialog = MakeDialog(kind, before);
        ModalDriver driver;
        QString message;
        driver.Next([&](ModalDialog &d) {
            d.SetText(field, bad);
            // OK opens the message box from the dialog's own loop, where the next step meets it.
            QTimer::singleShot(0, d.Widget(), [d]() mutable { d.PressOk(); });
        });
        // The second step meets the message box, keeps its text and closes it.
        driver.Next([&message](ModalDialog &d) {
            message = d.MessageText();
            d.PressOk();
        });
        driver.Next([&](ModalDialog &d) {
            // After the message the focus is back in the refused field; the step then corrects it
            // and presses OK again.
            QCOMPARE(QApplication::focusWidget(), d.Find<QWidget>(field));
            if (dotless) {
                for (int n = 1; n <= 4; ++n)
                    d.SetText(QStringLiteral("EdTCPIP1_%1").arg(n), QString::number(n));
            } else {
                d.SetText(field, QStringLiteral("5"));
            }
            d.PressOk();
        });
        // The corrected OK ends exec with 1.
        QCOMPARE(dialog->exec(), 1);
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QCOMPARE(message, QStringLiteral("IPアドレスには 0 ～ 255 の数を入力してください"));
        QCOMPARE(dialog->DottedAddress(), dotless ? QStringLiteral("1.2.3.4") : address);
    }

    void disabledOctetsAreNotChecked()
    {
        TSetTCPIPDlg dialog;
        // Server mode disables the address fields, so the empty octets left by "reader" are not
        // checked and OK is accepted.
        dialog.Fill({3335, 1, 10777, QStringLiteral("reader")}, true);
        ModalDriver driver;
        driver.Next([](ModalDialog &d) { d.PressOk(); });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY2(driver.WaitDone(), qPrintable(driver.Failure()));
        QCOMPARE(dialog.Values().fTCPServer, 1);
    }

    void screenshot_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("SetIPAddr1Dlg") << "ip";
        QTest::newRow("SetTCPIPDlg") << "tcpip";
    }
    void screenshot()
    {
        QFETCH(QString, kind);
        platform::SetLocalIpv4TableForTest(Table({"192.168.1.10/255.255.255.0", "10.0.0.5/255.0.0.0"}));
        // Both dialogs are shot with the same two-pair table and client settings, and each shot is
        // named after the dialog's object name.
        const auto dialog = MakeDialog(kind, kClient);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(qv5test::Screenshot(dialog.get(), dialog->objectName()));
    }
};

// Runs every private slot in turn; the moc include is needed for the Q_OBJECT class declared in
// this file.
QTEST_MAIN(ConnectionDialogsTest)
#include "tst_connectiondialogs.moc"
