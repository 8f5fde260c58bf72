#include "Quorlith/Automations/RunningNowList.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/LayoutRefill.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Views/OpsTaskRow.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

RunningNowList::RunningNowList(Needs needs, std::optional<OpsTasksView> ops, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), ops_(std::move(ops)) {
    setObjectName(QStringLiteral("runningNow"));
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(16);
    render();
}

void RunningNowList::setOps(std::optional<OpsTasksView> ops) {
    ops_ = std::move(ops);
    render();
}

QList<OpsTaskItem> RunningNowList::needsYou(const OpsTasksView& ops, const QSet<QString>& gone, bool signInFine) {
    QList<OpsTaskItem> items;
    for (const OpsTaskItem& item : ops.needsYou) {
        if (gone.contains(item.id)) continue;
        if (signInFine && item.source == QLatin1String("request") &&
            item.title.contains(QStringLiteral("cannot sign in on your computer"), Qt::CaseInsensitive))
            continue;
        items.append(item);
    }
    return items;
}

QList<OpsTaskItem> RunningNowList::running(const OpsTasksView& ops, const QSet<QString>& gone) {
    QList<OpsTaskItem> items;
    for (const OpsTaskItem& item : ops.working)
        if (!gone.contains(item.id)) items.append(item);
    return items;
}

QList<OpsTaskItem> RunningNowList::failed(const OpsTasksView& ops, const QSet<QString>& gone) {
    QList<OpsTaskItem> items;
    for (const OpsTaskItem& item : ops.done) {
        if (item.state != QLatin1String("failed") || !item.homeJobId || gone.contains(item.id)) continue;
        items.append(item);
        if (items.size() == 3) break;
    }
    return items;
}

std::optional<QString> RunningNowList::footer(const std::optional<QString>& said, const OpsTasksView& ops) {
    if (said) return said;
    for (const OpsTaskItem& item : ops.working)
        if (item.state == QLatin1String("waiting")) return cancelHint;
    return std::nullopt;
}

void RunningNowList::act(const QString& id, Work work) {
    busy_.insert(id);
    render();
    // The action outlives the list: the answer is applied only while the list still stands.
    [](QPointer<RunningNowList> self, QString itemId, Work job) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await job();
        if (!self) co_return;
        self->busy_.remove(itemId);
        self->said_ = failure;
        if (!failure) self->gone_.insert(itemId);
        self->render();
        if (failure || !self->needs_.changed) co_return;
        const std::function<QCoro::Task<>()> changed = self->needs_.changed;
        co_await changed();
    }(this, id, std::move(work));
}

void RunningNowList::approve(const OpsTaskItem& item) {
    if (!item.approvalId) return;
    QPointer<ApprovalActions> approvals(&needs_.approvals);
    act(item.id, [approvals, id = *item.approvalId]() -> QCoro::Task<std::optional<QString>> {
        return [](QPointer<ApprovalActions> actions, QString approvalId) -> QCoro::Task<std::optional<QString>> {
            if (!actions) co_return std::optional<QString>(QStringLiteral("That did not go through. Try again."));
            const ApprovalActions::Decided decided = co_await actions->approveByID(approvalId);
            co_return decided.problem;
        }(approvals, id);
    });
}

void RunningNowList::skip(const OpsTaskItem& item) {
    if (!item.approvalId) return;
    QPointer<ApprovalActions> approvals(&needs_.approvals);
    act(item.id, [approvals, id = *item.approvalId]() -> QCoro::Task<std::optional<QString>> {
        return [](QPointer<ApprovalActions> actions, QString approvalId) -> QCoro::Task<std::optional<QString>> {
            if (!actions) co_return std::optional<QString>(QStringLiteral("That did not go through. Try again."));
            const ApprovalActions::Decided decided = co_await actions->reject(approvalId);
            co_return decided.problem;
        }(approvals, id);
    });
}

void RunningNowList::cancel(const OpsTaskItem& item) {
    if (!item.homeJobId || item.state != QLatin1String("waiting")) return;
    act(item.id, [api = needs_.api, job = *item.homeJobId]() { return JobRequests::sendAction(api, job, QStringLiteral("cancel")); });
}

void RunningNowList::retry(const OpsTaskItem& item) {
    if (!item.homeJobId) return;
    act(item.id, [api = needs_.api, job = *item.homeJobId]() { return JobRequests::sendAction(api, job, QStringLiteral("retry")); });
}

QWidget* RunningNowList::link(const OpsTaskItem& item) {
    auto* row = new OpsTaskRow(item);
    if (!item.homeJobId && !item.approvalId) {
        row->setAccessibleName(item.title);
        return row;
    }
    auto* button = new QLRowButton(row);
    button->setObjectName(QStringLiteral("runningNow.item.") + item.id);
    button->setAccessibleName(item.title + QStringLiteral(", ") + OpsTaskRow::caption(item));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(button, &QAbstractButton::clicked, this, [this, item] {
        if (item.homeJobId) {
            if (needs_.openRun) needs_.openRun(RunPage{*item.homeJobId, item.title, item.routineId});
        } else if (item.approvalId && needs_.openApproval) {
            needs_.openApproval(*item.approvalId);
        }
    });
    return button;
}

void RunningNowList::render() {
    clearForRefill(content_);
    if (!ops_) {
        Q_EMIT changedShown();
        return;
    }
    const OpsTasksView& ops = *ops_;
    auto spinner = [] {
        auto* s = new QLSpinner(nullptr, 14);
        s->setAccessibleName(QStringLiteral("Working"));
        return s;
    };
    auto smallButton = [](const QString& text, const QString& name) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setAccessibleName(text);
        return b;
    };

    const QList<OpsTaskItem> waiting = needsYou(ops, gone_, needs_.signInFine);
    if (!waiting.isEmpty()) {
        auto* section = new QWidget;
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new QLText(QStringLiteral("Needs you"), QLFont::headline(), QLText::Tone::primary, 1));
        for (const OpsTaskItem& item : waiting) {
            column->addWidget(link(item));
            if (!item.approvalId) continue;
            auto* actions = new QHBoxLayout;
            actions->setSpacing(8);
            QPushButton* approveButton = smallButton(item.faceId.value_or(false) ? QStringLiteral("Approve with your password")
                                                                                  : QStringLiteral("Approve"),
                                                     QStringLiteral("runningNow.approve.") + item.id);
            approveButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #2F9E55; border-radius: 6px; padding: 4px 10px; }"));
            connect(approveButton, &QPushButton::clicked, this, [this, item] { approve(item); });
            QPushButton* skipButton = smallButton(QStringLiteral("Skip"), QStringLiteral("runningNow.skip.") + item.id);
            connect(skipButton, &QPushButton::clicked, this, [this, item] { skip(item); });
            actions->addWidget(approveButton);
            actions->addWidget(skipButton);
            if (busy_.contains(item.id)) actions->addWidget(spinner());
            actions->addStretch(1);
            column->addLayout(actions);
        }
        content_->addWidget(section);
    }

    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new QLText(QStringLiteral("Running now"), QLFont::headline(), QLText::Tone::primary, 1));
    const QList<OpsTaskItem> shownRunning = running(ops, gone_);
    const QList<OpsTaskItem> shownFailed = failed(ops, gone_);
    if (ops.working.isEmpty() && shownFailed.isEmpty()) {
        auto* none = new QLText(nothingRunning, QLFont::body(), QLText::Tone::secondary, 0);
        none->setObjectName(QStringLiteral("runningNow.nothing"));
        column->addWidget(none);
    }
    for (const OpsTaskItem& item : shownRunning) {
        QWidget* row = link(item);
        if (item.state == QLatin1String("waiting") && item.homeJobId) {
            // The swipe's cancel, as the row's menu and the Delete key's neighbour: a context menu.
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(row, &QWidget::customContextMenuRequested, this, [this, row, item](const QPoint& at) {
                auto* menu = new QMenu(row);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addAction(QStringLiteral("Cancel before it starts"), this, [this, item] { cancel(item); });
                menu->popup(row->mapToGlobal(at));
            });
            auto* line = new QHBoxLayout;
            line->addWidget(row, 1);
            if (busy_.contains(item.id)) {
                line->addWidget(spinner());
            } else {
                QPushButton* cancelButton = smallButton(QStringLiteral("Cancel"), QStringLiteral("runningNow.cancel.") + item.id);
                cancelButton->setAccessibleName(QStringLiteral("Cancel before it starts"));
                connect(cancelButton, &QPushButton::clicked, this, [this, item] { cancel(item); });
                line->addWidget(cancelButton);
            }
            column->addLayout(line);
            continue;
        }
        column->addWidget(row);
    }
    for (const OpsTaskItem& item : shownFailed) {
        auto* line = new QHBoxLayout;
        line->addWidget(link(item), 1);
        line->addSpacing(8);
        if (busy_.contains(item.id)) {
            line->addWidget(spinner());
        } else {
            QPushButton* retryButton = smallButton(QStringLiteral("Retry"), QStringLiteral("runningNow.retry.") + item.id);
            connect(retryButton, &QPushButton::clicked, this, [this, item] { retry(item); });
            line->addWidget(retryButton);
        }
        column->addLayout(line);
    }
    if (const std::optional<QString> note = footer(said_, ops)) {
        auto* text = new QLText(*note, QLFont::footnote(), QLText::Tone::secondary, 0);
        text->setObjectName(QStringLiteral("runningNow.footer"));
        if (said_) text->setColor(Color::caution());
        column->addWidget(text);
    }
    content_->addWidget(section);
    Q_EMIT changedShown();
}

#include "moc_RunningNowList.cpp"
