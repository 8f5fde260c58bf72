#include "Quorlith/Design/UnsavedTextGuard.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

UnsavedTextGuard::UnsavedTextGuard(QDialog* sheet, std::function<void()> discard)
    : QObject(sheet), sheet_(sheet), discard_(std::move(discard)) {
    sheet->installEventFilter(this);
}

void UnsavedTextGuard::setDirty(bool dirty) { dirty_ = dirty; }

bool UnsavedTextGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != sheet_ || !dirty_) return false;
    if (event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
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
    auto* box = new QMessageBox(sheet_);
    box->setObjectName(QStringLiteral("unsavedTextGuard.dialog"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(QStringLiteral("Discard what you wrote?"));
    box->setIcon(QMessageBox::NoIcon);
    QPushButton* discardButton = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    discardButton->setObjectName(QStringLiteral("unsavedTextGuard.discard"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep editing"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("unsavedTextGuard.keepEditing"));
    box->setEscapeButton(keep);
    box->setDefaultButton(keep);
    connect(discardButton, &QPushButton::clicked, this, [this] {
        if (discard_) discard_();
    });
    connect(box, &QObject::destroyed, this, [this] { Q_EMIT askingChanged(false); });
    dialog_ = box;
    box->open();
    Q_EMIT askingChanged(true);
}

#include "moc_UnsavedTextGuard.cpp"
