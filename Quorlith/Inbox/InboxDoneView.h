#pragma once

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace QLMotion {
struct Animation;
}

class AppModel;
class ApprovalActions;
class ChatClock;
class DoneStore;
class VirtualColumn;
class QLSpinner;
class QLText;
class QLTextButton;
class UiKit;

// The Done list: the approvals the owner answered, under a title per day, newest day first. Each row
// says who asked, what, and how it ended; where the service still allows it, "Take back" reverses
// the decision. Pages are read as the end of the list comes into view; F5 or the refresh button reads
// the first page again; a further page that failed says so at the list's end with "Try again" and is
// asked for again after a growing wait. Without the service's settled list it shows the Inbox's decided approvals.
//
// The list changes in place: a title per day and a row per approval, kept by day and by id while they
// stay, so a page that arrives below, a refresh or a take back leaves the keyboard, the scroll and the
// other rows as they were. The list can grow long: titles and rows are made only near the view.
class InboxDoneView final : public QWidget {
    Q_OBJECT
public:
    struct Section {
        QString title;
        QList<Approval> items;
    };

    // `clock` times the waits after a further page failed.
    InboxDoneView(UiKit& kit, AppModel& model, ApprovalActions& actions, ChatClock& clock, API api, QList<Approval> fallback,
                  QWidget* parent = nullptr);
    ~InboxDoneView() override;

    static inline const QString emptyText = QStringLiteral("Nothing is done yet. What you answer shows here.");

    // The moment a decided approval belongs to: decidedAt, else its decider's time, else createdAt, else now.
    [[nodiscard]] static QDateTime momentOf(const Approval& approval, const QDateTime& now);
    [[nodiscard]] static QList<Section> daySections(const QList<Approval>& items, const QDateTime& now);
    // "Today", "Yesterday", "Monday, March 3" this year, else "March 3, 2024".
    [[nodiscard]] static QString dayTitle(const QDate& day, const QDate& today);
    // The audit line, else the decider's line, else the outcome's words, else "Done".
    [[nodiscard]] static QString statusLine(const Approval& approval);
    // The spring a new audit line comes in on (the 0.18 s curve under reduced motion).
    [[nodiscard]] static QLMotion::Animation auditAnimation();
    // The question, else what the bot will do, else the title.
    [[nodiscard]] static QString rowTitle(const Approval& approval);

    [[nodiscard]] DoneStore& store() const { return *store_; }
    // The day titles (keys "day:" + title) and the approvals under them (keys their ids), in one column.
    [[nodiscard]] VirtualColumn* rows() const { return rows_; }
    // How many rows were made since the page was (a refresh that changes nothing makes none).
    [[nodiscard]] qsizetype rowsMade() const { return rowsMade_; }
    [[nodiscard]] QLButtonPhase phase(const QString& id) const { return phase_.value(id, QLButtonPhase::idle()); }
    [[nodiscard]] std::optional<QString> said(const QString& id) const;
    void takeBack(const Approval& approval);
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> runTakeBack(QPointer<InboxDoneView> view, ApprovalActions* actions, Approval approval);
    void render();
    // One line of the column: a day's title, or an approval under it.
    struct Entry {
        QString day;
        std::optional<Approval> approval;
        bool first = false;  // the first title of the list, or the first approval of its day
    };
    QWidget* makeEntry(const Entry& entry);
    void showEntry(QWidget* widget, const Entry& entry);
    QWidget* makeRow(const Approval& approval);
    void showRow(QWidget* row, const Approval& approval);
    void moreCameIntoView();

    UiKit& kit_;
    AppModel& model_;
    ApprovalActions& actions_;
    QList<Approval> fallback_;
    std::unique_ptr<DoneStore> store_;
    QHash<QString, QLButtonPhase> phase_;
    QHash<QString, QString> said_;
    QWidget* content_ = nullptr;
    QWidget* loading_ = nullptr;  // the spinner with 40 above it
    QLText* empty_ = nullptr;
    QLTextButton* tryAgain_ = nullptr;
    VirtualColumn* rows_ = nullptr;
    QWidget* more_ = nullptr;
    QWidget* moreFailed_ = nullptr;
    QLText* moreFailedText_ = nullptr;
    qsizetype rowsMade_ = 0;
    bool asked_ = false;
};
