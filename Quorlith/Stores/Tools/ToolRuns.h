#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ToolRecords.h"

#include <QObject>
#include <QString>
#include <variant>
#include <qcoro/qcorotask.h>

class ChatClock;
class Preferences;

// Runs of the tool belt's tools and the last runs of each tool kept in the preferences, under
// "ql.toolruns." and the tool's name (percent-encoded: the preferences file treats "/" and "\" as
// group separators). A run belongs to the account, not to its page: it goes on when the page closes,
// and its record is stored and announced (`stored`) so a page opened later lists it.
class ToolRuns final : public QObject {
    Q_OBJECT
public:
    static constexpr int keep = 20;
    static constexpr double runTimeout = 90;
    static constexpr double listTimeout = 20;

    ToolRuns(API api, Preferences& preferences, ChatClock& clock, QObject* parent = nullptr);

    [[nodiscard]] static QString key(const QString& tool);
    // The stored runs of a tool, newest first; an absent or unreadable value gives none.
    [[nodiscard]] QList<ToolRunRecord> storedRuns(const QString& tool) const;
    // Puts the record first, keeps the 20 newest and writes them; returns the new list.
    QList<ToolRunRecord> store(const ToolRunRecord& record);

    // The tool list.
    QCoro::Task<QLBeltList> list();
    // Runs one tool on the trimmed subject: the stored record, or the failure's words.
    QCoro::Task<std::variant<ToolRunRecord, QString>> run(QString tool, QString subject, QString device);

Q_SIGNALS:
    // A run's record was stored (its page may be gone).
    void stored(const QString& tool);

private:
    API api_;
    Preferences& preferences_;
    ChatClock& clock_;
};
