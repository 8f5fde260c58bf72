/*
 * Filters the sheet's events so it stays open while marked dirty, and shows a discard confirmation
 * on request. The two states are independent: the filter reads only the flag, while asking means
 * the tracked dialog still exists. The end of asking is therefore signalled from that dialog's
 * destruction.
 */
#include "Quorlith/Design/UnsavedTextGuard.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLSheetCard.h"

#include <QDialog>
#include <QKeyEvent>

UnsavedTextGuard::UnsavedTextGuard(QDialog* sheet, std::function<void()> discard)
    : QObject(sheet), sheet_(sheet), discard_(std::move(discard)) {
    sheet->installEventFilter(this);
}

QLConfirmSheet* UnsavedTextGuard::dialog() const { return dialog_; }

void UnsavedTextGuard::setDirty(bool dirty) { dirty_ = dirty; }

bool UnsavedTextGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != sheet_ || !dirty_) return false;
    if (event->type() == QEvent::Close) {
        // Ignoring the event makes QWidget::close() fail, and returning true keeps the sheet's own
        // closeEvent from accepting it.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    // Accepting the override stops an Escape shortcut from firing; the key then comes as a
    // KeyPress, swallowed above.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return false;
}

void UnsavedTextGuard::setAsking(bool asking) {
    if (asking == this->asking()) return;
    if (!asking) {
        dialog_->close();
        return;
    }
    auto* box = new QLConfirmSheet(QStringLiteral("Discard what you wrote?"), QString(), sheet_);
    box->setObjectName(QStringLiteral("unsavedTextGuard.dialog"));
    QLButton* keep = box->addButton(QStringLiteral("Keep editing"), QLConfirmSheet::Role::cancel);
    keep->setObjectName(QStringLiteral("unsavedTextGuard.keepEditing"));
    QLButton* discardButton = box->addButton(QStringLiteral("Discard"), QLConfirmSheet::Role::destructive);
    discardButton->setObjectName(QStringLiteral("unsavedTextGuard.discard"));
    box->setDefaultButton(keep);
    connect(discardButton, &QAbstractButton::clicked, this, [this] {
        if (discard_) discard_();
    });
    // The QPointer is already null when destroyed fires, so listeners see asking() false.
    connect(box, &QObject::destroyed, this, [this] { Q_EMIT askingChanged(false); });
    dialog_ = box;
    QLSheetCard::present(*box, sheet_);
    Q_EMIT askingChanged(true);
}

#include "moc_UnsavedTextGuard.cpp"
