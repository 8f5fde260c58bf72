#pragma once

#include "Quorlith/ChatScreen/ClaudeSessionRow.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
class BotLoading;
class KeyedRows;
class QLSectionHeader;
class QLText;
class QVBoxLayout;
class UiKit;

// The sessions of the AI command-line tool on the workspace's computers: the computers with their
// online state, then the sessions grouped as waiting on you, working and idle, each with its name,
// what it wants or last said, and where and when it ran. A session can be given a name of its own.
//
// Concurrency: loads run in parallel and the answer of the latest one asked wins (an earlier answer
// landing after it is dropped); `rename` applies its answer or rollback to the session found again by
// id and computer; both stop quietly when the view is gone.
class ClaudeSessionsView final : public QWidget {
    Q_OBJECT
public:
    // The loading placeholder shows the main bot as `model` names it, then and whenever that changes.
    ClaudeSessionsView(UiKit& kit, API api, const AppModel& model, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> rename(ClaudeSessionRow row, QString typed);

    [[nodiscard]] const std::optional<QList<ClaudeSessionRow>>& sessions() const { return sessions_; }
    [[nodiscard]] const QList<SessionMachineRow>& machines() const { return machines_; }
    [[nodiscard]] const std::optional<QString>& editing() const { return editing_; }
    void setEditing(std::optional<QString> id);
    [[nodiscard]] const std::optional<QString>& message() const { return message_; }
    [[nodiscard]] bool failed() const { return failed_; }
    // A read of the sessions is under way.
    [[nodiscard]] bool loading() const { return reads_.underWay(); }
    // The section headers shown, in order (for the screen's tests and its accessibility).
    [[nodiscard]] QStringList sectionTitles() const { return sectionTitles_; }
    // The line shown in place of the sessions (failure, empty list), or "".
    [[nodiscard]] QString statusLine() const { return statusLine_; }

    static inline const QString loadFailed = QStringLiteral("I could not read your sessions right now. Press F5 to try again.");
    static inline const QString noSessions =
        QStringLiteral("No Claude sessions yet. Sessions on a computer connected to quorlith show here.");

protected:
    void showEvent(QShowEvent* event) override;

private:
    class SessionRowView;
    // A group's header and its rows, made once; hidden while the group has no session.
    struct Section {
        ClaudeSessionRow::Group group;
        QWidget* widget = nullptr;
        QLSectionHeader* header = nullptr;
        KeyedRows* rows = nullptr;
    };
    void setupContent();
    // Shows the state: rows kept by session, texts set, sections shown or hidden.
    void refresh();

    API api_;
    UiKit& kit_;
    QPointer<const AppModel> model_;
    std::optional<QList<ClaudeSessionRow>> sessions_;
    QList<SessionMachineRow> machines_;
    std::optional<QString> editing_;
    std::optional<QString> message_;
    bool failed_ = false;
    ReadOrder reads_;
    // The names a rename stored, by session (`sessionKey`), with the newest read that had left when the
    // service answered it: a read up to that one may bring the name from before, so the stored one
    // stands over it; a later read brings it from the service itself.
    struct Renamed {
        quint64 outdates = 0;
        QString title;
        std::optional<QString> userTitle;
    };
    QHash<QString, Renamed> renamed_;
    QVBoxLayout* column_;
    QLText* messageText_ = nullptr;
    QWidget* machinesSection_ = nullptr;
    KeyedRows* machineRows_ = nullptr;
    QLText* statusText_ = nullptr;
    QWidget* loadingHolder_ = nullptr;
    BotLoading* loadingFace_ = nullptr;
    QList<Section> sections_;
    QStringList sectionTitles_;
    QString statusLine_;
};
