#include "Quorlith/Navigation/AppLinks.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Shell/MacLink.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/support/TestMain.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<QString>)

class TestMacLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // "kind value", or "" for none
        QTest::newRow("place") << "place:home" << "place home";
        QTest::newRow("capital kind") << "Place:home" << "";
        QTest::newRow("value kept as written") << "place:Home" << "place Home";
        QTest::newRow("empty value") << "place:" << "";
        QTest::newRow("no colon") << "home" << "";
        QTest::newRow("make") << "make" << "make ";
        QTest::newRow("make with value") << "make:x" << "";
        QTest::newRow("leading colons") << "::place:home" << "place home";
        QTest::newRow("value keeps colons") << "bot:a:b" << "bot a:b";
        QTest::newRow("computer.mac") << "place:computer.mac" << "place computer.mac";
        QTest::newRow("chat") << "chat:main" << "chat main";
        QTest::newRow("server") << "server:c9" << "server c9";
        QTest::newRow("unknown kind") << "tab:home" << "";
        QTest::newRow("empty") << "" << "";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto link = MacLink::parse(text);
        QString got;
        if (link) {
            const char* kinds[] = {"place", "bot", "chat", "server", "make"};
            got = QString::fromLatin1(kinds[int(link->kind)]) + QLatin1Char(' ') + link->value;
        }
        QCOMPARE(got, expected);
    }

    void launchArgument() {
        const QString flag = QStringLiteral("-QLPlace");
        QCOMPARE(launchArgumentValue(flag, {"app", "-QLPlace", "mind"}), std::optional<QString>(QStringLiteral("mind")));
        QCOMPARE(launchArgumentValue(flag, {"app", "-QLPlace"}), std::nullopt);
        QCOMPARE(launchArgumentValue(flag, {"app"}), std::nullopt);
        // The first occurrence wins.
        QCOMPARE(launchArgumentValue(flag, {"-QLPlace", "home", "-QLPlace", "inbox"}), std::optional<QString>(QStringLiteral("home")));
    }

    void extractLink_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // "" for none
        QTest::newRow("only a link, spaced") << "  https://example.com/a  " << "https://example.com/a";
        QTest::newRow("full stop in a sentence") << "See https://example.com/a." << "https://example.com/a";
        QTest::newRow("only a link and a full stop") << "https://example.com/a." << "https://example.com/a.";
        QTest::newRow("only a link, spaced, with a parenthesis") << " https://example.com/wiki/A_(b) " << "https://example.com/wiki/A_(b)";
        QTest::newRow("a link first, then words") << "https://example.com/a. More" << "https://example.com/a";
        QTest::newRow("closing parenthesis") << "(see https://example.com/b)" << "https://example.com/b";
        QTest::newRow("trailing slash kept") << "Go to https://example.com/c/" << "https://example.com/c/";
        QTest::newRow("angle brackets") << "<https://example.com/d>" << "https://example.com/d";
        QTest::newRow("quotes") << "\"https://example.com/e\" said" << "https://example.com/e";
        QTest::newRow("plain http ignored") << "http://example.com/f" << "";
        QTest::newRow("no link") << "nothing here" << "";
        QTest::newRow("no host") << "https://" << "";
        QTest::newRow("over the limit refused") << "https://example.com/" + QString(600, QLatin1Char('x')) << "";
        QTest::newRow("at the limit kept") << "https://example.com/" + QString(480, QLatin1Char('x'))
                                           << "https://example.com/" + QString(480, QLatin1Char('x'));
    }
    void extractLink() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto link = AppModel::extractLink(text);
        QCOMPARE(link ? link->toString() : QString(), expected);
    }

    void noTextNoLink() { QVERIFY(!AppModel::extractLink(std::nullopt)); }

    void routing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("approval");  // "-" for none
        QTest::addColumn<QString>("agent");
        QTest::newRow("approvals") << "open" << "/approvals" << int(Router::TabID::inbox) << "-" << "-";
        QTest::newRow("approval by path") << "open" << "/approvals/ap_123" << int(Router::TabID::inbox) << "ap_123" << "-";
        QTest::newRow("approvals slash alone") << "open" << "/approvals/" << int(Router::TabID::inbox) << "-" << "-";
        QTest::newRow("agents") << "open" << "/agents" << int(Router::TabID::agents) << "-" << "-";
        QTest::newRow("agents slash") << "open" << "/agents/" << int(Router::TabID::agents) << "-" << "";
        QTest::newRow("agent path") << "open" << "/agents/b1/x" << int(Router::TabID::agents) << "-" << "b1/x";
        QTest::newRow("today") << "open" << "/today" << int(Router::TabID::home) << "-" << "-";
        QTest::newRow("root") << "open" << "/" << int(Router::TabID::home) << "-" << "-";
        QTest::newRow("tasks") << "open" << "/tasks" << int(Router::TabID::inbox) << "-" << "-";
        QTest::newRow("unknown") << "open" << "/elsewhere" << int(Router::TabID::ops) << "-" << "-";
    }
    void routing() {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(int, tab);
        QFETCH(QString, approval);
        QFETCH(QString, agent);
        Router router;
        int opened = 0;
        openAppLink(AppLinkAction{kind, path, std::nullopt, std::nullopt, std::nullopt}, router,
                    [&opened](const QUrl&) { ++opened; }, {});
        QCOMPARE(int(router.tab()), tab);
        QCOMPARE(router.openApproval().value_or(QStringLiteral("-")), approval);
        QCOMPARE(router.openAgent().value_or(QStringLiteral("-")), agent);
        QCOMPARE(opened, 0);
    }

    void kindsAndWebLinks() {
        Router router;
        QList<QUrl> opened;
        QStringList asked;
        const auto open = [&opened](const QUrl& url) { opened.append(url); };
        const auto ask = [&asked](const QString& text) { asked.append(text); };

        openAppLink({QStringLiteral("ask"), std::nullopt, std::nullopt, std::nullopt, std::nullopt}, router, open, ask);
        openAppLink({QStringLiteral("ask"), QStringLiteral("from path"), std::nullopt, std::nullopt, std::nullopt}, router, open, ask);
        openAppLink({QStringLiteral("ask"), QStringLiteral("p"), std::nullopt, std::nullopt, QStringLiteral("words")}, router, open, ask);
        QCOMPARE(asked, (QStringList{QString(), QStringLiteral("from path"), QStringLiteral("words")}));
        // Without an ask function, "ask" does nothing at all.
        openAppLink({QStringLiteral("ask"), QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt}, router, open, {});
        QCOMPARE(router.tab(), Router::TabID::ops);

        router.setOpenApproval(QStringLiteral("old"));
        openAppLink({QStringLiteral("approval"), std::nullopt, std::nullopt, std::nullopt, std::nullopt}, router, open, ask);
        QCOMPARE(router.tab(), Router::TabID::inbox);
        QVERIFY(!router.openApproval());  // cleared

        openAppLink({QStringLiteral("agent"), std::nullopt, std::nullopt, QStringLiteral("b7"), std::nullopt}, router, open, ask);
        QCOMPARE(router.tab(), Router::TabID::agents);
        QCOMPARE(router.openAgent(), std::optional<QString>(QStringLiteral("b7")));

        // A web link in the path opens outside and routes nothing.
        openAppLink({QStringLiteral("open"), QStringLiteral("Read https://example.com/doc."), std::nullopt, std::nullopt,
                     std::nullopt},
                    router, open, ask);
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/doc"))}));
        QCOMPARE(router.tab(), Router::TabID::agents);
        // No path: nothing.
        openAppLink({QStringLiteral("open"), std::nullopt, std::nullopt, std::nullopt, std::nullopt}, router, open, ask);
        QCOMPARE(opened.size(), 1);
    }
};

QL_TEST(TestMacLink)
#include "tst_MacLink.moc"
