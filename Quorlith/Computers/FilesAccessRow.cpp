/*
 * Shows where access to the protected folders stands and keeps that current while the row is on
 * screen. The state itself lives in the desk model: update() turns it into visible parts and runs
 * again whenever the model reports a change. Showing the row starts a timer, and hiding it stops
 * the timer. Each tick goes through poll(), which either asks the model for a plain refresh or
 * starts a probe. The click on Allow starts the same probe, and one flag shared by both ways in
 * keeps a row to a single probe.
 */
#include "Quorlith/Computers/FilesAccessRow.h"

#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/DeskTexts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Computers/DeskModel.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

FilesAccessRow::FilesAccessRow(DeskModel& desk, QWidget* parent) : QWidget(parent), desk_(desk) {
    setObjectName(QStringLiteral("permissions.files"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* title = new QLText(DeskTexts::filesTitle, QLFont::headline(), QLText::Tone::primary, 1, this);
    auto* detail = new QLText(DeskTexts::filesDetail, QLFont::callout(), QLText::Tone::secondary, 0, this);
    words->addWidget(title);
    words->addWidget(detail);
    row->addLayout(words, 1);
    row->addSpacing(12);

    allow_ = new QLOutlineCapsuleButton(DeskTexts::allow, this);
    allow_->setObjectName(QStringLiteral("permissions.files.allow"));
    spinner_ = new QLSpinner(this);
    spinner_->setObjectName(QStringLiteral("permissions.files.checking"));
    allowed_ = new DeskBadge("checkmark.circle.fill", DeskTexts::allowed, [] { return Color::positive(); }, QLFont::body(), this);
    allowed_->setObjectName(QStringLiteral("permissions.files.allowed"));

    pending_ = new QWidget(this);
    auto* pendingColumn = new QVBoxLayout(pending_);
    pendingColumn->setContentsMargins(0, 0, 0, 0);
    pendingColumn->setSpacing(4);
    pendingBadge_ = new DeskBadge("hourglass", DeskTexts::waiting, [] { return Color::secondary(); }, QLFont::body(), pending_);
    pendingBadge_->setObjectName(QStringLiteral("permissions.files.state"));
    open_ = new QLTextButton(DeskTexts::openSettings, QLTextButtonStyle{false, QLFont::callout()}, pending_);
    open_->setObjectName(QStringLiteral("permissions.files.open"));
    pendingColumn->addWidget(pendingBadge_, 0, Qt::AlignRight);
    pendingColumn->addWidget(open_, 0, Qt::AlignRight);

    // All four parts share the right-hand place. A hidden widget takes no room in the layout, so
    // the one that update() shows sits at the edge.
    for (QWidget* part : {static_cast<QWidget*>(allow_), static_cast<QWidget*>(spinner_), static_cast<QWidget*>(allowed_), pending_})
        row->addWidget(part, 0, Qt::AlignRight | Qt::AlignVCenter);

    timer_ = new QTimer(this);
    timer_->setInterval(pollMs);
    connect(timer_, &QTimer::timeout, this, &FilesAccessRow::poll);
    // The returned task is dropped; the coroutine runs on by itself and reports through the
    // model's changed signal.
    connect(allow_, &QAbstractButton::clicked, this, [this] { probe(this); });
    connect(open_, &QAbstractButton::clicked, this, [this] { desk_.openPrivacyPane(DeskTexts::filesPane); });
    connect(&desk_, &DeskModel::changed, this, &FilesAccessRow::update);
    update();
}

// This hides QWidget::update(), so a plain update() in this class sets the parts from the model
// instead of scheduling a repaint.
void FilesAccessRow::update() {
    const DeskModel::FilesAccess access = desk_.filesAccess();
    using Access = DeskModel::FilesAccess;
    allow_->setVisible(access == Access::unknown);
    spinner_->setVisible(access == Access::checking);
    allowed_->setVisible(access == Access::allowed);
    const bool pending = access == Access::held || access == Access::refused;
    pending_->setVisible(pending);
    if (access == Access::held)
        pendingBadge_->set("hourglass", DeskTexts::waiting, [] { return Color::secondary(); });
    else if (access == Access::refused)
        pendingBadge_->set("xmark.circle", DeskTexts::notAllowed, [] { return Color::secondary(); });
    // Without a settings page to open, the link would lead nowhere.
    open_->setVisible(pending && desk_.canOpenPrivacyPane());
}

void FilesAccessRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A further show event while the timer runs must not restart the interval or add another look.
    if (timer_->isActive()) return;
    timer_->start();
    // The first timeout comes only after 3 seconds, so look once right away.
    poll();
}

void FilesAccessRow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void FilesAccessRow::poll() {
    // A probe may outlast the interval: one that takes 7 seconds lets the ticks at 3 and 6 seconds
    // pass without effect.
    if (probing_) return;
    const DeskModel::FilesAccess access = desk_.filesAccess();
    // An unknown state is not probed from here; that waits for the click on Allow.
    if (access == DeskModel::FilesAccess::held || access == DeskModel::FilesAccess::refused) {
        probe(this);
        return;
    }
    // Readable folders raise the state to allowed; the refresh never lowers it.
    desk_.refreshPermissions();
}

// Static with a guarded pointer, because the row can be destroyed while the check is awaited, and
// a member coroutine would resume on a dead object.
QCoro::Task<> FilesAccessRow::probe(QPointer<FilesAccessRow> self) {
    if (!self || self->probing_) co_return;
    // Set before the first suspension, so a click or tick arriving during the wait already finds
    // it.
    self->probing_ = true;
    QPointer<DeskModel> desk(&self->desk_);
    co_await desk->checkFilesAccess();
    if (self) self->probing_ = false;
}

#include "moc_FilesAccessRow.cpp"
