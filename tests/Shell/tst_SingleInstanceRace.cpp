#include "Quorlith/Shell/SingleInstance.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The socket of the running instance is taken over only when nothing answers on it: a start that lost
// the race to it leaves it to the winner (and says so), one that finds a crashed instance's socket
// takes its place.
class SingleInstanceRaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSocketThatAnswersIsNeverTakenOver() {
        SingleInstance first;
        QVERIFY(first.listen());
        SingleInstance second;
        QVERIFY(!second.listen());
        QVERIFY(second.answeredElsewhere());
        QVERIFY(!first.answeredElsewhere());
        // The first still takes later starts.
        QSignalSpy activate(&first, &SingleInstance::activateRequested);
        std::optional<bool> taken;
        SingleInstance::handOff({QStringLiteral("quorlith")}, [&taken](bool handedOff) { taken = handedOff; });
        QTRY_VERIFY(taken);
        QVERIFY(*taken);
        QTRY_COMPARE(activate.size(), 1);
    }

    void aStartThatHoldsTheLockWinsBeforeItListens() {
        // The other start has the lock but is not listening yet: nothing answers on the socket, and
        // still this start is not the instance.
        QVERIFY(SingleInstance::socketPath().size() > 0);
        const int other = ::open(QFile::encodeName(SingleInstance::lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        {
            SingleInstance late;
            QVERIFY(!late.listen());
            QVERIFY(late.answeredElsewhere());
        }
        ::close(other);
        // Once the holder is gone the next start is the instance.
        SingleInstance next;
        QVERIFY(next.listen());
        QVERIFY(!next.answeredElsewhere());
    }

    void aStaleSocketIsTakenOver() {
        // A socket bound by an instance that is gone: the file is there, nothing listens.
        const QString path = SingleInstance::socketPath();
        QDir().mkpath(QFileInfo(path).path());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));

        SingleInstance instance;
        QVERIFY(instance.listen());
        QVERIFY(!instance.answeredElsewhere());
        QSignalSpy quickAsk(&instance, &SingleInstance::quickAskRequested);
        std::optional<bool> taken;
        SingleInstance::handOff({QStringLiteral("quorlith"), QStringLiteral("--quick-ask")}, [&taken](bool handedOff) { taken = handedOff; });
        QTRY_VERIFY(taken && *taken);
        QTRY_COMPARE(quickAsk.size(), 1);
    }
};

QL_TEST(SingleInstanceRaceTest)
#include "tst_SingleInstanceRace.moc"
