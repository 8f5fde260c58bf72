#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ApprovalDetailView;
class ApprovalHistoryStore;
class ApprovalRow;
class KeyedRows;
class QScrollArea;
class VirtualColumn;
class Preferences;
class QLTipRow;

// The approvals page: Waiting (what is still pending, grouped "Runs out soon", "High risk" and
// "Waiting", each row answerable in place or from its menu) and History (what was decided, newest
// first, read a page at a time as the reader nears its end). A row opens the approval's detail page on
// the page's own stack. The page loads its own data and keeps the account's count of what needs the
// owner current. Refresh: the button or F5.
//
// The history can grow long: its rows are made only near the view, kept by approval id, and a
// refresh or a page that lands leaves the row with the keyboard and the scroll where they were.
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
    static constexpr qint64 soonSeconds = 21600;
    static inline const QString noHistoryText = QStringLiteral("No decisions yet. Everything you approve or deny is kept here.");

    // The Waiting tab's sections, from the waiting list in the service's order, at `now`.
    [[nodiscard]] static QList<Section> waitingSections(const QList<Approval>& items, const QDateTime& now);

    QCoro::Task<> load();
    QCoro::Task<> loadHistory();
    QCoro::Task<> open(QString approvalID);
    void setTab(Tab tab);

    // Swipe actions' desktop form (row menu): answer, reload, and show the failure after the reload.
    void approveFromList(const Approval& approval);
    void denyFromList(const Approval& approval);

    [[nodiscard]] Tab tab() const { return tab_; }
    [[nodiscard]] const QList<Approval>& items() const { return items_; }
    [[nodiscard]] const QList<Approval>& history() const;
    [[nodiscard]] ApprovalHistoryStore& historyStore() const { return *history_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] QLTipRow* tip() const { return tip_; }

    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    // The pushed pages, oldest first.
    [[nodiscard]] QList<QWidget*> path() const;
    [[nodiscard]] ApprovalDetailView* topDetail() const;
    // The list's content widget (its rows, sections, empty and error states).
    [[nodiscard]] QWidget* listContent() const { return content_; }
    // The kept rows of the list, keyed "waiting:<id>", "section:<title>" and the states (the failure
    // line stands after the history, in its own rows).
    [[nodiscard]] KeyedRows* listRows() const { return list_; }
    // The history's rows, keyed by approval id, made near the view.
    [[nodiscard]] VirtualColumn* historyRows() const { return historyRows_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    void popPage();

Q_SIGNALS:
    // The gear: the host shows the settings sheet of this screen.
    void settingsRequested();
    // The lists on screen were laid out again.
    void listChanged();

protected:
    // Each time the page comes on screen again it reads the waiting list anew.
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> runLoad(QPointer<ApprovalsView> page);
    static QCoro::Task<> runHistory(QPointer<ApprovalsView> page);
    static QCoro::Task<> runOpen(QPointer<ApprovalsView> page, QString id);
    static QCoro::Task<> runDecision(QPointer<ApprovalsView> page, ApprovalActions* actions, Approval approval, bool approve);
    void startLoad();
    void pushDetail(const Approval& approval);
    void rebuildList();
    void showHistory();
    // Asks for the history's next page once its end is within a screenful of the view.
    void historyNearEnd();
    void showRowMenu(ApprovalRow* row, const QPoint& at);
    // Up or Down on a row of the list: the keyboard moves `step` rows, and stays at either end.
    void moveRowFocus(QWidget* row, int step);
    void routerChanged();

    ApprovalCardNeeds needs_;
    API api_;
    Tab tab_ = Tab::waiting;
    QList<Approval> items_;
    std::unique_ptr<ApprovalHistoryStore> history_;
    bool loaded_ = false;
    bool shownOnce_ = false;
    ReadOrder reads_;
    std::optional<QString> error_;
    std::optional<QString> lastOpenRequest_;
    bool focusGiven_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* root_ = nullptr;
    QWidget* content_ = nullptr;
    KeyedRows* list_ = nullptr;
    VirtualColumn* historyRows_ = nullptr;
    KeyedRows* tail_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QAbstractButton* waitingTab_ = nullptr;
    QAbstractButton* historyTab_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLTipRow* tip_ = nullptr;
};
