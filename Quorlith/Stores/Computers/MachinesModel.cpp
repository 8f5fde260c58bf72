#include "Quorlith/Stores/Computers/MachinesModel.h"

#include <QPointer>
#include <algorithm>

namespace {

template <class T>
QCoro::Task<std::optional<T>> readList(API api, QString path) {
    std::optional<T> list;
    try {
        T answer = co_await api.get<T>(path, MachinesModel::timeoutSeconds);
        list = std::move(answer);
    } catch (...) {
    }
    co_return list;
}

KnownMachine& rowOf(QList<KnownMachine>& rows, const QString& name) {
    for (KnownMachine& row : rows)
        if (sameMachineText(row.name, name)) return row;
    rows.append(KnownMachine{name, {}, {}, {}, {}, {}, false, false});
    return rows.last();
}

}

MachinesModel::MachinesModel(API api, QObject* parent) : QObject(parent), api_(std::move(api)) {}

std::optional<KnownMachine> MachinesModel::machine(const QString& name) const {
    for (const KnownMachine& row : machines_)
        if (sameMachineText(row.name, name)) return row;
    return std::nullopt;
}

QList<KnownMachine> MachinesModel::merge(const std::optional<SessionsMachines>& sessions, const std::optional<MachineTokens>& tokens,
                                         const std::optional<WorldMachines>& world, const std::optional<QString>& homeBase,
                                         std::optional<bool> homeBaseOnline) {
    QList<KnownMachine> rows;
    if (sessions)
        for (const SessionMachineRow& agent : sessions->machines) rowOf(rows, agent.name).agent = agent;
    if (tokens) {
        for (const MachineTokenRow& token : tokens->machines) {
            if (token.revokedAt) continue;
            KnownMachine& row = rowOf(rows, token.machine);
            if (!token.install) {
                row.tokens.append(token);
                continue;
            }
            row.installCodes.append(token);
            // "waiting" stays once met; otherwise the last install code decides.
            if (row.install != QStringLiteral("waiting")) row.install = token.install;
        }
    }
    if (homeBase && !homeBase->isEmpty()) {
        KnownMachine& row = rowOf(rows, *homeBase);
        row.isHomeBase = true;
        if (!row.agent && homeBaseOnline) row.agent = SessionMachineRow{*homeBase, *homeBaseOnline, {}, {}, {}, {}};
    }
    if (world) {
        const QList<WorldMachine> listed = world->list();
        for (const WorldMachine& machine : listed) rowOf(rows, machine.name).world = machine;
        const auto preferred = std::find_if(listed.begin(), listed.end(), [](const WorldMachine& m) { return m.preferred == true; });
        const std::optional<QString> defaultName = preferred != listed.end() ? std::optional<QString>(preferred->name) : world->defaultMachine;
        if (defaultName)
            for (KnownMachine& row : rows)
                if (sameMachineText(row.name, *defaultName)) row.isDefault = true;
    }
    std::sort(rows.begin(), rows.end(), [](const KnownMachine& a, const KnownMachine& b) { return a.comesBefore(b); });
    return rows;
}

QCoro::Task<> MachinesModel::load(std::optional<QString> homeBase, std::optional<bool> homeBaseOnline) {
    QPointer<MachinesModel> self(this);
    const API api = api_;
    const quint64 read = reads_.leave();
    // Started together; awaited in order.
    auto sessionsTask = readList<SessionsMachines>(api, QStringLiteral("/api/world/sessions"));
    auto tokensTask = readList<MachineTokens>(api, QStringLiteral("/api/world/home-base/machines"));
    auto worldTask = readList<WorldMachines>(api, QStringLiteral("/api/world/machines"));
    const std::optional<SessionsMachines> sessions = co_await std::move(sessionsTask);
    const std::optional<MachineTokens> tokens = co_await std::move(tokensTask);
    const std::optional<WorldMachines> world = co_await std::move(worldTask);
    if (!self || !api.open() || !self->reads_.land(read)) co_return;

    bool changedSomething = tokensReadable_ != tokens.has_value();
    tokensReadable_ = tokens.has_value();
    if (!sessions && !tokens && !world) {
        changedSomething |= stale_ != loaded_ || !loaded_;
        stale_ = loaded_;
        loaded_ = true;
        if (changedSomething) Q_EMIT changed();
        co_return;
    }
    changedSomething |= stale_;
    stale_ = false;
    QList<KnownMachine> rows = merge(sessions, tokens, world, homeBase, homeBaseOnline);
    if (rows != machines_) {
        machines_ = std::move(rows);
        changedSomething = true;
    }
    changedSomething |= !loaded_;
    loaded_ = true;
    if (changedSomething) Q_EMIT changed();
}

#include "moc_MachinesModel.cpp"
