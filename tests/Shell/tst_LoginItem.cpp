#include "Quorlith/Platform/LoginItem.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class LoginItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesEntryThatStartsThisProgramAtLogin() {
        LoginItem item;
        QCOMPARE(item.entryPath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                       QStringLiteral("/autostart/quorlith.desktop"));
        QVERIFY(!item.isEnabled());
        QVERIFY(item.setEnabled(true, QStringLiteral("/opt/quorlith/bin/Quorlith")));
        QVERIFY(item.isEnabled());
        QFile file(item.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/quorlith/bin/Quorlith\" --autostart\n")));

        QVERIFY(item.setEnabled(false));
        QVERIFY(!QFile::exists(item.entryPath()));
        QVERIFY(!item.isEnabled());
        QVERIFY(item.setEnabled(false));  // already off
    }

    void execLineQuotesWhatTheDesktopWouldReadOtherwise_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/Quorlith" << R"("/usr/bin/Quorlith" --autostart)";
        QTest::newRow("space") << "/home/a b/Quorlith" << R"("/home/a b/Quorlith" --autostart)";
        QTest::newRow("dollar and quote") << R"(/x/$HOME/"q")" << R"("/x/\\$HOME/\\"q\\"" --autostart)";
        QTest::newRow("backslash") << R"(/x\y)" << R"("/x\\\\y" --autostart)";
        QTest::newRow("percent") << "/x/100%/Q" << R"("/x/100%%/Q" --autostart)";
    }
    void execLineQuotesWhatTheDesktopWouldReadOtherwise() {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        QCOMPARE(LoginItem::execLine(executable), exec);
    }

    void refusesProgramPathThatWouldAddLines() {
        LoginItem item;
        QVERIFY(!item.setEnabled(true, QStringLiteral("/tmp/x\nExec=/bin/evil")));
        QVERIFY(!QFile::exists(item.entryPath()));
    }

    void entryTurnedOffInTheDesktopCountsAsOff_data() {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("hidden") << "Hidden=true\n" << false;
        QTest::newRow("gnome off") << "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("hidden false") << "Hidden=false\n" << true;
        QTest::newRow("other group") << "[Desktop Action x]\nHidden=true\n" << true;
    }
    void entryTurnedOffInTheDesktopCountsAsOff() {
        QFETCH(QString, extra);
        QFETCH(bool, enabled);
        QTemporaryDir folder;
        LoginItem item(folder.path());
        QFile file(item.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nExec=q --autostart\n").toUtf8() + extra.toUtf8());
        file.close();
        QCOMPARE(item.isEnabled(), enabled);
    }

    void launchArgumentMarksStartAtLogin_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("atLogin");
        QTest::newRow("autostart") << QStringList{"Quorlith", "--autostart"} << true;
        QTest::newRow("plain") << QStringList{"Quorlith"} << false;
        QTest::newRow("program named so") << QStringList{"--autostart"} << false;
        QTest::newRow("with a value") << QStringList{"Quorlith", "--autostart=1"} << false;
        QTest::newRow("among others") << QStringList{"Quorlith", "-QLTestPrefs", "--autostart"} << true;
    }
    void launchArgumentMarksStartAtLogin() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, atLogin);
        QCOMPARE(LoginItem::launchedAsLoginItem(arguments), atLogin);
    }
};

QL_TEST(LoginItemTest)
#include "tst_LoginItem.moc"
