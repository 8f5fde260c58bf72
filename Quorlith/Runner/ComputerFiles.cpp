#include "Quorlith/Runner/ComputerFiles.h"

#include "Quorlith/Platform/Permissions.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerAnswerKeys.h"
#include "Quorlith/Runner/JobFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The named pipes between the AI tool's computer tools and their agent (the script's names).
constexpr auto agentRequests = "agent-requests";
constexpr auto agentAnswers = "agent-answers";

}

namespace ComputerFiles {

QString safeName(const QString& id) {
    QString name;
    for (const char32_t ch : id.toUcs4()) {
        if (QChar::isLetterOrNumber(ch) || ch == U'-' || ch == U'_') name += QString::fromUcs4(&ch, 1);
    }
    return name;
}

QString folderName(const QString& job) {
    const QString name = safeName(job);
    if (!name.isEmpty()) return name;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<ComputerSessionFiles> make(const QString& job, ComputerAnswerKeys& keys) {
    const QString name = folderName(job);
    const QString relative = QStringLiteral("computer/") + name;
    std::optional<QString> dir = PrivateFolder::folder(relative);
    if (!dir) return std::nullopt;
    // One job runs at a time: a folder of another job is what a run left behind (every run's programs
    // see this folder), so it goes, answer key and all.
    const QDir computer = QFileInfo(*dir).dir();
    for (const QString& other : computer.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (other == name) continue;
        keys.forget(computer.filePath(other));
        JobFolders::removeEntry(computer.filePath(other));
    }
    // A run never sees what an earlier run of the same job left: old events would be replayed to the
    // owner and the service, and an old answer could settle a new question.
    if (!QDir(*dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        keys.forget(*dir);
        JobFolders::removeEntry(*dir);
        dir = PrivateFolder::folder(relative);
        if (!dir) return std::nullopt;
    }
    if (!PrivateFolder::folder(relative + QStringLiteral("/answers"))) return std::nullopt;
    (void)PrivateFolder::folder(relative + QStringLiteral("/asks"));
    // The AI tool's computer tools reach their agent through two named pipes: inside the tool's fence
    // no local socket can be opened, the folder is read-only and the tool hands its children no
    // descriptor, but a pipe opens by its name and can be written on a read-only mount.
    for (const char* pipe : {agentRequests, agentAnswers})
        if (::mkfifo(QFile::encodeName(*dir + QLatin1Char('/') + QLatin1String(pipe)).constData(), 0600) != 0) return std::nullopt;

    const Permissions now = permissions();
    const QJsonObject allowed{{QStringLiteral("screenRecording"), now.screenRecording},
                              {QStringLiteral("accessibility"), now.accessibility}};
    (void)writeInFolder(*dir, {}, QStringLiteral("permissions.json"), QJsonDocument(allowed).toJson(QJsonDocument::Compact));

    (void)keys.make(*dir);
    return ComputerSessionFiles{*dir};
}

QString answerFile(const ComputerSessionFiles& files, const QString& ask) {
    return files.dir + QStringLiteral("/answers/") + safeName(ask) + QStringLiteral(".json");
}

Fence::Sight sight(const ComputerSessionFiles& files) {
    Fence::Sight seen;
    seen.kept << files.dir;
    seen.display = true;
    // The computer tools are our own script: no AI tool's variables (keys, endpoints) reach them.
    seen.engine = QStringLiteral("computer-tools");
    return seen;
}

Permissions permissions() {
    const DesktopPermissions desktop;
    return {desktop.screenCapture(), desktop.accessibility()};
}

QByteArray sayHash(const QString& say) { return QCryptographicHash::hash(say.toUtf8(), QCryptographicHash::Sha256).toHex(); }

QByteArray answerMac(const QByteArray& key, const QString& job, const QString& ask, const QByteArray& sayHash, bool approved) {
    const QString message = QStringLiteral("quorlith-answer/v2\n") + job + QLatin1Char('\n') + ask + QLatin1Char('\n') +
                            QString::fromLatin1(sayHash) + QLatin1Char('\n') +
                            (approved ? QStringLiteral("approve") : QStringLiteral("deny"));
    return QMessageAuthenticationCode::hash(message.toUtf8(), key, QCryptographicHash::Sha256).toHex();
}

QByteArray answerDocument(const QByteArray& key, const QString& job, const QString& ask, const QByteArray& sayHash, bool approved) {
    const QJsonObject answer{{QStringLiteral("approved"), approved},
                             {QStringLiteral("sayHash"), QString::fromLatin1(sayHash)},
                             {QStringLiteral("mac"), QString::fromLatin1(answerMac(key, job, ask, sayHash, approved))}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

bool writeInFolder(const QString& dir, const QStringList& below, const QString& name, const QByteArray& bytes) {
    const auto plain = [](const QString& part) {
        return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") && !part.contains(QLatin1Char('/'));
    };
    if (!plain(name) || !std::all_of(below.begin(), below.end(), plain)) return false;
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int folder = ::open(QFile::encodeName(dir).constData(), folderFlags);
    const auto ours = [](int fd) {
        struct stat info{};
        return fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    };
    for (const QString& level : below) {
        if (!ours(folder)) break;
        const int next = ::openat(folder, QFile::encodeName(level).constData(), folderFlags);
        ::close(folder);
        folder = next;
    }
    if (!ours(folder)) {
        if (folder >= 0) ::close(folder);
        return false;
    }
    // A new file of its own next to the target, made exclusively, then renamed over it within the
    // opened folder: a link planted at the name is replaced, never written through.
    const QByteArray temporary = ".write-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const QByteArray target = QFile::encodeName(name);
    const int file = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = file >= 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t wrote = ::write(file, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        written = wrote > 0;
        if (written) done += wrote;
    }
    if (file >= 0 && ::close(file) != 0) written = false;
    if (file >= 0 && (!written || ::renameat(folder, temporary.constData(), folder, target.constData()) != 0)) {
        ::unlinkat(folder, temporary.constData(), 0);
        written = false;
    }
    ::close(folder);
    return written;
}

}
