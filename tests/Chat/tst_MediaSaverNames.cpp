#include "Quorlith/Stores/Chat/ChatMediaRules.h"
#include "Quorlith/Stores/Chat/MediaSaver.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Saves into Downloads that run at the same time: each keeps a file of its own.
class TestMediaSaverNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A name is taken the moment it is chosen: a second claim before anything is written gets another.
    void claimsAreExclusive() {
        QTemporaryDir folder;
        auto first = ChatMediaRules::claimFreeFile(folder.path(), QStringLiteral("menu.png"));
        auto second = ChatMediaRules::claimFreeFile(folder.path(), QStringLiteral("menu.png"));
        auto third = ChatMediaRules::claimFreeFile(folder.path(), QStringLiteral("menu.png"));
        QVERIFY(first && second && third);
        QCOMPARE(QFileInfo(first->fileName()).fileName(), QStringLiteral("menu.png"));
        QCOMPARE(QFileInfo(second->fileName()).fileName(), QStringLiteral("menu 2.png"));
        QCOMPARE(QFileInfo(third->fileName()).fileName(), QStringLiteral("menu 3.png"));
        QVERIFY(!ChatMediaRules::claimFreeFile(folder.filePath(QStringLiteral("missing/deeper")), QStringLiteral("a.png")));
    }

    void savesAtOnceNeverShareAName() {
        FakeService service;
        QNetworkAccessManager network;
        QTemporaryDir downloads;
        // A file of that name is there already and stays untouched.
        QFile existing(QDir(downloads.path()).filePath(QStringLiteral("menu.png")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
        const QByteArray first(300'000, 'a');
        const QByteArray second(300'000, 'b');
        service.on("GET", "/m/1", FakeService::Response{200, first, "image/png"});
        service.on("GET", "/m/2", FakeService::Response{200, second, "image/png"});
        auto saver = std::make_unique<MediaSaver>(network, service.base(), downloads.path(), std::function<void(const QString&)>{});
        const auto media = [&](const char* path) {
            return ChatMedia{QStringLiteral("image"), service.base().toString() + QLatin1String(path), QStringLiteral("image/png"),
                             QStringLiteral("menu.png")};
        };
        // Both under way before either ends.
        QCoro::Task<QString> a = saver->save(media("/m/1"));
        QCoro::Task<QString> b = saver->save(media("/m/2"));
        QCOMPARE(*await(std::move(a)).value, MediaSaver::savedText);
        QCOMPARE(*await(std::move(b)).value, MediaSaver::savedText);

        const QStringList names = QDir(downloads.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 3);
        QSet<QByteArray> contents;
        for (const QString& name : names) {
            QFile file(QDir(downloads.path()).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents.insert(file.readAll());
        }
        QCOMPARE(contents, (QSet<QByteArray>{"mine", first, second}));
        // The saver ends with no copy thread left behind.
        saver.reset();
    }
};

QL_TEST(TestMediaSaverNames)
#include "tst_MediaSaverNames.moc"
