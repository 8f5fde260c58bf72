#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ApprovalDetailView;
class ApprovalRow;
class KeyedRows;
class Preferences;
class QLTipRow;

// The approvals page: Waiting (what is still pending, grouped "Runs out soon", "High risk" and
// "Waiting", each row answerable in place or from its menu) and History (what was decided, newest
// first). A row opens the approval's detail page on the page's own stack. The page loads its own data
// and keeps the account's count of what needs the owner current. Refresh: the button or F5.
class ApprovalsView final : public QWidget {
    Q_OBJECT
public:
    enum class Tab { waiting, history };
    struct Section {
        QString title;
        QList<Approval> items;
    };

    ApprovalsView(ApprovalCardNeeds needs, API api, QWidget* parent = nullptr);
    // With the app's preferences the list shows its tip ("You have the final say") above what waits.
    ApprovalsView(ApprovalCardNeeds needs, API api, Preferences& preferences, QWidget* parent = nullptr);
    ~ApprovalsView() override;

    static inline const QString pendingPath = QStringLiteral("/api/world/approvals?status=pending");
    static inline const QString allPath = QStringLiteral("/api/world/approvals?status=all");
    static constexpr qint64 soonSeconds = 21600;
    static constexpr int historyLimit = 100;
    static inline const QString noHistoryText = QStringLiteral("No decisions yet. Everything you approve or deny is kept here.");

    // The Waiting tab's sections, from the waiting list in the service's order, at `now`.
    [[nodiscard]] static QList<Section> waitingSections(const QList<Approval>& items, const QDateTime& now);
    // The decided ones of an "all" answer, newest first, at most 100.
    [[nodiscard]] static QList<Approval> historyOf(const QList<Approval>& all);

    QCoro::Task<> load();
    QCoro::Task<> loadHistory();
    QCoro::Task<> open(QString approvalID);
    void setTab(Tab tab);

    // Swipe actions' desktop form (row menu): answer, reload, and show the failure after the reload.
    void approveFromList(const Approval& approval);
    void denyFromList(const Approval& approval);

    [[nodiscard]] Tab tab() const { return tab_; }
    [[nodiscard]] const QList<Approval>& items() const { return items_; }
    [[nodiscard]] const QList<Approval>& history() const { return history_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] QLTipRow* tip() const { return tip_; }

    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    // The pushed pages, oldest first.
    [[nodiscard]] QList<QWidget*> path() const;
    [[nodiscard]] ApprovalDetailView* topDetail() const;
    // The list's content widget (its rows, sections, empty and error states).
    [[nodiscard]] QWidget* listContent() const { return content_; }
    // The kept rows of the list, keyed "waiting:<id>", "history:<id>", "section:<title>" and the states.
    [[nodiscard]] KeyedRows* listRows() const { return list_; }
    void popPage();

Q_SIGNALS:
    // The gear: the host shows the settings sheet of this screen.
    void settingsRequested();
    // The lists on screen were laid out again.
    void listChanged();

private:
    static QCoro::Task<> runLoad(QPointer<ApprovalsView> page);
    static QCoro::Task<> runHistory(QPointer<ApprovalsView> page);
    static QCoro::Task<> runOpen(QPointer<ApprovalsView> page, QString id);
    static QCoro::Task<> runDecision(QPointer<ApprovalsView> page, ApprovalActions* actions, Approval approval, bool approve);
    void startLoad();
    void pushDetail(const Approval& approval);
    void rebuildList();
    void showRowMenu(ApprovalRow* row, const QPoint& at);
    // Up or Down on a row of the list: the keyboard moves `step` rows, and stays at either end.
    void moveRowFocus(QWidget* row, int step);
    void routerChanged();

    ApprovalCardNeeds needs_;
    API api_;
    Tab tab_ = Tab::waiting;
    QList<Approval> items_;
    QList<Approval> history_;
    bool loaded_ = false;
    std::optional<QString> error_;
    std::optional<QString> lastOpenRequest_;
    bool focusGiven_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* root_ = nullptr;
    QWidget* content_ = nullptr;
    KeyedRows* list_ = nullptr;
    QAbstractButton* waitingTab_ = nullptr;
    QAbstractButton* historyTab_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLTipRow* tip_ = nullptr;
};
