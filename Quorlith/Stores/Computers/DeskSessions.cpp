#include "Quorlith/Stores/Computers/DeskSessions.h"

#include "Quorlith/Platform/Notices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

DeskSessions::DeskSessions(QString viewerProgram, std::optional<QString> business, Notices* notices, QObject* parent)
    : QObject(parent), viewerProgram_(std::move(viewerProgram)), business_(std::move(business)) {
    if (notices) {
        connect(notices, &Notices::posted, this, [this](const QString& name) {
            if (name == NoticeName::accountChanged || name == NoticeName::unauthorized) endAll();
        });
    }
}

DeskSessions::~DeskSessions() { endAll(); }

QString DeskSessions::defaultViewerProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quorlith-remote-view");
}

bool DeskSessions::viewerInstalled() const {
    const QFileInfo info(viewerProgram_);
    return info.isFile() && info.isExecutable();
}

QStringList DeskSessions::machines(const QString& botKey) const {
    QStringList found;
    const QString prefix = botKey + QLatin1Char('|');
    for (const auto& [held, live] : open_)
        if (held.startsWith(prefix)) found.append(held.mid(prefix.size()));
    return found;
}

const DeskSessions::Live* DeskSessions::find(const QString& botKey, const QString& machine) const {
    const QString wanted = key(botKey, machine);
    for (const auto& entry : open_)
        if (entry.first == wanted) return &entry.second;
    return nullptr;
}

const DeskSessions::Live* DeskSessions::start(const QString& botKey, const QString& machine, const QUrl& address) {
    if (const Live* held = find(botKey, machine)) return held;
    if (!viewerInstalled()) return nullptr;
    auto* viewer = new QProcess(this);
    viewer->setProgram(viewerProgram_);
    viewer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer->start(QIODevice::ReadWrite);
    // The address on standard input: the command line is readable by every user of the computer.
    viewer->write(address.toEncoded() + '\n');
    const QString held = key(botKey, machine);
    // A viewer the user closed, or that crashed, ends its session.
    connect(viewer, &QProcess::finished, this, [this, viewer, held] {
        for (qsizetype i = 0; i < open_.size(); ++i) {
            if (open_[i].second.viewer == viewer) {
                open_.removeAt(i);
                viewer->deleteLater();
                Q_EMIT changed();
                return;
            }
        }
    });
    open_.append({held, Live{viewer, machine, QDateTime::currentDateTimeUtc()}});
    Q_EMIT changed();
    return &open_.last().second;
}

void DeskSessions::raise(const QString& botKey, const QString& machine) {
    if (const Live* live = find(botKey, machine)) live->viewer->write("raise\n");
}

void DeskSessions::stop(QProcess* viewer) {
    viewer->disconnect();
    if (viewer->state() != QProcess::NotRunning) {
        // Asked first (the page and its socket close), ended for sure a moment later.
        viewer->write("quit\n");
        viewer->closeWriteChannel();
        viewer->terminate();
        QTimer::singleShot(3000, viewer, [viewer] { viewer->kill(); });
        QObject::connect(viewer, &QProcess::finished, viewer, &QObject::deleteLater);
        // The store may go before the viewer ends: the process object then stays until it has ended.
        viewer->setParent(nullptr);
    } else {
        viewer->deleteLater();
    }
}

void DeskSessions::end(const QString& botKey, const QString& machine) {
    const QString wanted = key(botKey, machine);
    for (qsizetype i = 0; i < open_.size(); ++i) {
        if (open_[i].first == wanted) {
            QProcess* viewer = open_[i].second.viewer;
            open_.removeAt(i);
            stop(viewer);
            Q_EMIT changed();
            return;
        }
    }
}

void DeskSessions::endAll() {
    if (open_.isEmpty()) return;
    const auto ending = std::exchange(open_, {});
    for (const auto& entry : ending) stop(entry.second.viewer);
    Q_EMIT changed();
}

#include "moc_DeskSessions.cpp"
