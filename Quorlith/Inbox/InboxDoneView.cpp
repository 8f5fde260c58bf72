#include "Quorlith/Inbox/InboxDoneView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalOutcome.h"
#include "Quorlith/Stores/Inbox/DoneStore.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

QDateTime InboxDoneView::momentOf(const Approval& approval, const QDateTime& now) {
    if (const auto decided = parseISODate(approval.decidedAt)) return *decided;
    if (approval.design && approval.design->decider)
        if (const auto at = parseISODate(approval.design->decider->at)) return *at;
    if (const auto created = parseISODate(approval.createdAt)) return *created;
    return now;
}

QList<InboxDoneView::Section> InboxDoneView::daySections(const QList<Approval>& items, const QDateTime& now) {
    QList<QDate> days;
    QHash<QDate, QList<Approval>> byDay;
    for (const Approval& approval : items) {
        const QDate day = momentOf(approval, now).toLocalTime().date();
        if (!byDay.contains(day)) days.append(day);
        byDay[day].append(approval);
    }
    std::stable_sort(days.begin(), days.end(), [](const QDate& a, const QDate& b) { return a > b; });
    QList<Section> sections;
    const QDate today = now.toLocalTime().date();
    for (const QDate& day : days) sections.append({dayTitle(day, today), byDay.value(day)});
    return sections;
}

QString InboxDoneView::dayTitle(const QDate& day, const QDate& today) {
    if (day == today) return QStringLiteral("Today");
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    const QDateTime noon(day, QTime(12, 0));
    if (day.year() == today.year()) return LocaleText::skeleton(noon, QStringLiteral("EEEEMMMMd"));
    return LocaleText::skeleton(noon, QStringLiteral("MMMMdy"));
}

QString InboxDoneView::statusLine(const Approval& approval) {
    if (approval.design && approval.design->auditLine) return *approval.design->auditLine;
    const std::optional<ApprovalOutcome> outcome = ApprovalOutcome::fromStatus(approval.status, std::nullopt);
    if (approval.design && approval.design->decider && approval.design->decider->name) {
        const auto& decider = *approval.design->decider;
        std::optional<QDateTime> at = parseISODate(decider.at);
        if (!at) at = parseISODate(approval.decidedAt);
        // The verb says how it ended (Approved, Skipped, Later, Answered, Ran out).
        if (at) return decisionAuditLine(outcome ? outcome->word() : QStringLiteral("Skipped"), decider.name, *at, decider.device);
    }
    if (!outcome) return QStringLiteral("Done");
    return outcome->words(parseISODate(approval.decidedAt));
}

QString InboxDoneView::rowTitle(const Approval& approval) {
    if (approval.decision) return approval.decision->question;
    if (approval.design && approval.design->willDo) return *approval.design->willDo;
    return approval.title;
}

InboxDoneView::InboxDoneView(UiKit& kit, AppModel& model, ApprovalActions& actions, API api, QList<Approval> fallback, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), actions_(actions), fallback_(std::move(fallback)),
      store_(std::make_unique<DoneStore>(std::move(api))) {
    setObjectName(QStringLiteral("done.page"));
    setWindowTitle(QStringLiteral("Done"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 4, 20, 0);
    bar->addStretch(1);
    auto* refreshButton = new QToolButton(this);
    refreshButton->setObjectName(QStringLiteral("done.refresh"));
    refreshButton->setText(QStringLiteral("Refresh"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    refreshButton->setAutoRaise(true);
    connect(refreshButton, &QToolButton::clicked, this, &InboxDoneView::refresh);
    bar->addWidget(refreshButton);
    outer->addLayout(bar);

    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {20, 8, 20, 120}, .spacing = 32, .maximumWidth = 680, .place = ScrollColumnLook::Place::centred});
    QScrollArea* scroll = scrolled.area;
    scroll->setObjectName(QStringLiteral("done.scroll"));
    content_ = scrolled.content;
    column_ = scrolled.column;
    outer->addWidget(scroll, 1);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &InboxDoneView::moreCameIntoView);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &InboxDoneView::refresh);
    connect(store_.get(), &DoneStore::changed, this, &InboxDoneView::rebuild);
    rebuild();
}

InboxDoneView::~InboxDoneView() = default;

std::optional<QString> InboxDoneView::said(const QString& id) const {
    if (!said_.contains(id)) return std::nullopt;
    return said_.value(id);
}

void InboxDoneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!asked_ && !store_->loaded()) {
        asked_ = true;
        store_->load(fallback_);
    }
}

void InboxDoneView::refresh() { store_->load(fallback_); }

void InboxDoneView::moreCameIntoView() {
    if (!more_ || !store_->next() || store_->loading()) return;
    auto* scroll = qobject_cast<QScrollArea*>(content_->parentWidget() ? content_->parentWidget()->parentWidget() : nullptr);
    if (!scroll) return;
    const QPoint at = more_->mapTo(content_, QPoint(0, 0));
    const int bottom = scroll->verticalScrollBar()->value() + scroll->viewport()->height();
    if (at.y() <= bottom) store_->loadMore();
}

void InboxDoneView::takeBack(const Approval& approval) {
    phase_.insert(approval.id, QLButtonPhase::loading());
    rebuild();
    runTakeBack(QPointer<InboxDoneView>(this), &actions_, approval);
}

QCoro::Task<> InboxDoneView::runTakeBack(QPointer<InboxDoneView> view, ApprovalActions* actions, Approval approval) {
    const ApprovalActions::ReverseResult result = co_await actions->reverse(approval.id);
    if (!view) co_return;
    if (result.problem) {
        view->phase_.insert(approval.id, QLButtonPhase::failure(*result.problem));
        view->rebuild();
        co_return;
    }
    // The approval as it is held now (a refresh may have changed it).
    Approval current = approval;
    for (const Approval& held : view->store_->items())
        if (held.id == approval.id) {
            current = held;
            break;
        }
    ApprovalDesign base = result.design ? *result.design : current.design ? *current.design : ApprovalDesign{};
    const std::optional<QString> oldLine = current.design ? current.design->auditLine : std::nullopt;
    QString line;
    if (base.auditLine && base.auditLine != oldLine)
        line = *base.auditLine;
    else
        line = decisionAuditLine(QStringLiteral("Taken back"), std::nullopt, QDateTime::currentDateTime(), std::nullopt);
    base.auditLine = line;
    base.takeBack.reset();
    if (result.words && *result.words != line) {
        QString words = *result.words;
        words.remove(line + QLatin1Char(' '));
        view->said_.insert(approval.id, words);
    } else {
        view->said_.remove(approval.id);
    }
    view->phase_.insert(approval.id, QLButtonPhase::success());
    // The store announces the new design, which draws the list again.
    view->store_->replaceDesign(approval.id, base);
    view->rebuild();
}

void InboxDoneView::rebuild() {
    QWidget* focus = window() ? window()->focusWidget() : nullptr;
    const QString focused = focus && content_->isAncestorOf(focus) ? focus->objectName() : QString();
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    more_ = nullptr;
    const DoneStore& store = *store_;
    if (store.items().isEmpty()) {
        if (store.loaded()) {
            auto* empty = new QLText(store.problem().value_or(emptyText), QLFont::subheadline(), QLText::Tone::secondary, 0, content_);
            empty->setObjectName(QStringLiteral("done.empty"));
            column_->addWidget(empty);
            if (store.problem()) {
                auto* again = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, content_);
                again->setObjectName(QStringLiteral("done.tryAgain"));
                connect(again, &QAbstractButton::clicked, this, &InboxDoneView::refresh);
                column_->addWidget(again, 0, Qt::AlignLeft);
            }
        } else {
            auto* spinner = new QLSpinner(content_, 20);
            spinner->setAccessibleName(QStringLiteral("Loading"));
            spinner->setContentsMargins(0, 40, 0, 0);
            column_->addWidget(spinner, 0, Qt::AlignHCenter);
        }
    }
    for (const Section& section : daySections(store.items(), QDateTime::currentDateTime())) {
        auto* block = new QWidget(content_);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(12);
        blockColumn->addWidget(new QLSectionHeader(section.title, std::nullopt, {}, block));
        auto* rows = new QLRowGroup(36, block);
        rows->setItems(section.items, [&](const Approval& approval) -> QWidget* {
            auto* row = new QWidget(rows);
            row->setObjectName(QStringLiteral("done.row.") + approval.id);
            row->setAccessibleName(rowTitle(approval));
            auto* rowColumn = new QVBoxLayout(row);
            rowColumn->setContentsMargins(0, 10, 0, 10);
            rowColumn->setSpacing(6);
            auto* first = new QHBoxLayout;
            first->setSpacing(12);
            BotViewInput face;
            if (const auto bot = model_.agent(approval.agentId))
                face.look = model_.lookForKey(bot->roleKey(), approval.agentId);
            else
                face.look = model_.mainBotLook();
            face.key = approval.agentId + QStringLiteral(".done");
            face.size = 20;
            face.animated = false;
            first->addWidget(new BotView(kit_, face, row), 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(3);
            texts->addWidget(new QLText(rowTitle(approval), QLFont::body(), QLText::Tone::primary, 0, row));
            auto* line = new QLText(statusLine(approval), QLFont::footnote(), QLText::Tone::secondary, 0, row);
            line->setObjectName(QStringLiteral("done.line.") + approval.id);
            texts->addWidget(line);
            if (const auto words = said(approval.id)) {
                auto* saidLine = new QLText(*words, QLFont::footnote(), QLText::Tone::secondary, 0, row);
                saidLine->setObjectName(QStringLiteral("done.said.") + approval.id);
                texts->addWidget(saidLine);
            }
            const QLButtonPhase phase = this->phase(approval.id);
            if (phase.is(QLButtonPhase::Case::failure)) {
                auto* problem = new QLText(phase.sentence(), QLFont::footnote(), QLText::Tone::red, 0, row);
                problem->setObjectName(QStringLiteral("done.problem.") + approval.id);
                texts->addWidget(problem);
            }
            first->addLayout(texts, 1);
            rowColumn->addLayout(first);
            if (approval.design && approval.design->takeBack && !store.fallback()) {
                const auto& back = *approval.design->takeBack;
                auto* backLine = new QHBoxLayout;
                backLine->setContentsMargins(32, 0, 0, 0);
                backLine->setSpacing(10);
                const bool loading = phase.is(QLButtonPhase::Case::loading);
                auto* button = new QLTextButton(loading ? QStringLiteral("Taking back") : back.label.value_or(QStringLiteral("Take back")),
                                                QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, row);
                button->setObjectName(QStringLiteral("done.takeBack.") + approval.id);
                button->setAccessibleDescription(back.line.value_or(QString()));
                button->setEnabled(!loading);
                connect(button, &QAbstractButton::clicked, this, [this, approval] { takeBack(approval); });
                backLine->addWidget(button);
                if (back.line) backLine->addWidget(new QLText(*back.line, QLFont::footnote(), QLText::Tone::secondary, 2, row), 1);
                else backLine->addStretch(1);
                rowColumn->addLayout(backLine);
            }
            return row;
        });
        blockColumn->addWidget(rows);
        column_->addWidget(block);
    }
    if (store.next()) {
        auto* spinner = new QLSpinner(content_, 16);
        spinner->setObjectName(QStringLiteral("done.more"));
        spinner->setAccessibleName(QStringLiteral("Loading more"));
        spinner->setContentsMargins(0, 12, 0, 12);
        column_->addWidget(spinner, 0, Qt::AlignHCenter);
        more_ = spinner;
        QTimer::singleShot(0, this, &InboxDoneView::moreCameIntoView);
    }
    column_->addStretch(1);
    if (!focused.isEmpty())
        if (auto* again = content_->findChild<QWidget*>(focused); again && again->focusPolicy() != Qt::NoFocus) again->setFocus(Qt::OtherFocusReason);
}

#include "moc_InboxDoneView.cpp"
