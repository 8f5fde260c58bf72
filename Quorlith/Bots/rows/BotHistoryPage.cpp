/*
 * Shows one of three stacked states: a spinner, an apology with a retry button, or the versions.
 * Showing the page and pressing the retry button both go through load, which starts a coroutine
 * and hands its result to showAnswer, and that picks the state to show. The generation counter
 * ties an answer to the load that asked for it, so one overtaken by a newer load or by the page
 * being hidden is dropped.
 */
#include "Quorlith/Bots/rows/BotHistoryPage.h"

#include "Quorlith/Bots/BotDocVersionsList.h"
#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

BotHistoryPage::BotHistoryPage(API api, QString botID, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), botID_(std::move(botID)) {
    setWindowTitle(QStringLiteral("Changes"));
    states_ = new QStackedLayout(this);

    auto* loadingFrame = new BotRowPageFrame(QStringLiteral("Changes"), std::nullopt, std::nullopt);
    auto* spinnerLine = new QHBoxLayout;
    spinnerLine->setContentsMargins(0, 24, 0, 0);
    spinnerLine->addStretch(1);
    auto* spinner = new QLSpinner;
    spinner->setObjectName(QStringLiteral("bothistory.spinner"));
    spinnerLine->addWidget(spinner);
    spinnerLine->addStretch(1);
    loadingFrame->content()->addLayout(spinnerLine);
    loading_ = loadingFrame;

    auto* failureFrame = new BotRowPageFrame(QStringLiteral("Changes"), std::nullopt, std::nullopt);
    auto* sorry = new QLText(QStringLiteral("I could not load my changes."), QLFont::body(), QLText::Tone::secondary, 0);
    sorry->setContentsMargins(0, 12, 0, 12);
    failureFrame->content()->addWidget(sorry);
    QLTextButtonStyle style;
    style.font = QLFont::subheadline(QFont::DemiBold);
    auto* retry = new QLTextButton(QStringLiteral("Try again"), style);
    retry->setObjectName(QStringLiteral("bothistory.retry"));
    connect(retry, &QAbstractButton::clicked, this, &BotHistoryPage::load);
    auto* retryLine = new QHBoxLayout;
    retryLine->addWidget(retry);
    retryLine->addStretch(1);
    failureFrame->content()->addLayout(retryLine);
    failure_ = failureFrame;

    // The loaded state: the versions list, made again from each answer.
    list_ = new QWidget;
    listHolder_ = new QVBoxLayout(list_);
    listHolder_->setContentsMargins(0, 0, 0, 0);

    // The three states were made without a parent. Adding them to the page's layout makes the page
    // their owner.
    states_->addWidget(loading_);
    states_->addWidget(failure_);
    states_->addWidget(list_);
    states_->setCurrentWidget(loading_);
}

void BotHistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void BotHistoryPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and leaves
    // the load running.
    if (event->spontaneous()) return;
    ++generation_;  // the answer on its way is dropped
}

void BotHistoryPage::load() {
    failed_ = false;
    // Once a list has been loaded it stays on screen during a reload, with no spinner.
    if (!versions_) states_->setCurrentWidget(loading_);
    // The coroutine takes its values as parameters, not captures: parameters are copied into its
    // frame, while captures would die with this temporary lambda during the wait. The QPointer
    // becomes null if the page is destroyed meanwhile.
    [](QPointer<BotHistoryPage> self, API api, QString path, int generation) -> QCoro::Task<> {
        std::optional<QList<BotDoc::Version>> versions;
        bool ok = false;
        try {
            const BotDoc document = co_await api.get<BotDoc>(path, 20);
            // A document without versions is still a good answer: it gives an empty list, not the
            // apology.
            versions = document.versions.value_or(QList<BotDoc::Version>());
            ok = true;
        } catch (...) {
        }
        // Gone, or a newer load began: this answer is not shown.
        if (!self || generation != self->generation_) co_return;
        self->showAnswer(std::move(versions), !ok);
    }(this, api_, BotDoc::pathPrefix + API::encodePathSegment(botID_), ++generation_);
}

// On a failure the argument is empty and versions_ is left alone, so failed() can be true while
// the earlier list is still on screen.
void BotHistoryPage::showAnswer(std::optional<QList<BotDoc::Version>> versions, bool failed) {
    failed_ = failed;
    if (versions) {
        versions_ = std::move(versions);
        fillVersions();
    }
    // Versions once loaded win over a later failure.
    states_->setCurrentWidget(versions_ ? list_ : (failed_ ? failure_ : loading_));
}

// Needs versions_ to hold a value; showAnswer calls it just after storing one.
void BotHistoryPage::fillVersions() {
    // One list for the page's life: each answer updates it, so its scroll and rows stay.
    if (!versionsList_) {
        versionsList_ = new BotDocVersionsList(*versions_, list_);
        listHolder_->addWidget(versionsList_);
    } else {
        versionsList_->setVersions(*versions_);
    }
}

void BotHistoryPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}
