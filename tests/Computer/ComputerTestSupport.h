#pragma once

#include "tests/support/Await.h"

#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerServes.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Shell/ComputerIndicator.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <sys/stat.h>

// A task started now whose outcome the test reads later, while it spins the event loop in between.
template <class T>
std::shared_ptr<Outcome<T>> begin(QCoro::Task<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) -> QCoro::Task<> {
        try {
            out->value = co_await std::move(task);
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
    }(std::move(task), outcome);
    return outcome;
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

inline void appendFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.write(bytes);
}

// The permission bits of a path (without following a link).
inline int modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

inline QJsonObject jsonObject(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// What an account session owns for the computer tools (the watch, its indicator, the tools' processes,
// the providers' hosts), made fresh for each test so nothing of one test reaches the next.
struct ComputerWorld {
    ControlWatch watch;
    ComputerIndicator indicator{watch};
    ComputerServes serves;
    std::optional<QString> script;
    ProviderHosts hosts;

    [[nodiscard]] ComputerAgent::Context context() { return {&watch, &serves, script, hosts}; }
};

// A short grace between the polite stop and the kill, so a stubborn tree ends quickly.
constexpr double testKillGrace = 0.2;

// The computer tools' script of the source tree (the build copies it beside the program).
inline QString sourceScript() { return QStringLiteral(QT_TESTCASE_SOURCEDIR "/../Quorlith/Resources/computer/kov-agent.mjs"); }
