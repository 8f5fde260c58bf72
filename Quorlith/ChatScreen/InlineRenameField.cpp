/*
 * Puts a one-line text field above a hint and a Cancel button, and reports the result through two
 * callbacks. Return passes the field's text to commit; Escape, caught by an event filter on the
 * field, and the button both run cancel. Neither path hides or closes the widget, so that is left
 * to the callbacks. Either callback may be empty, and its key or button then does nothing.
 */
#include "Quorlith/ChatScreen/InlineRenameField.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

InlineRenameField::InlineRenameField(const QString& start, std::function<void(const QString&)> commit,
                                     std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), start_(start), commit_(std::move(commit)), cancel_(std::move(cancel)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    field_ = new QLUnderlinedField(QLUnderlinedField::Line::ink, this);
    field_->setObjectName(QStringLiteral("rename.field"));
    field_->setPlaceholderText(QStringLiteral("Name"));
    field_->setFont(QLFont::subheadline(QFont::DemiBold));
    field_->setFrame(false);
    field_->setTextMargins(0, 6, 0, 6);
    // This must be set before the watch below is made, which reads the field's current style sheet
    // and sets it again.
    field_->setStyleSheet(QStringLiteral("background: transparent;"));
    // A field with a style sheet of its own keeps the text colour it was polished with: a switch of
    // appearance while a name is typed polishes it again, so the words stay readable.
    new AppearanceWatch(field_, [field = field_] { field->setStyleSheet(field->styleSheet()); });
    // Key presses go to the focused field and not to this widget, so the filter is what lets
    // Escape be seen here first.
    field_->installEventFilter(this);
    // It opens with the current name, whether or not it is on screen yet.
    field_->setText(start_);
    // The text is passed on untrimmed, and an empty name is passed on too.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (commit_) commit_(field_->text());
    });
    column->addWidget(field_);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The stretch of 1 gives the hint the spare width and keeps Cancel at the trailing end.
    row->addWidget(new QLText(hint, QLFont::caption(), QLText::Tone::secondary, 0, this), 1);
    auto* cancelButton = new QLTextButton(QStringLiteral("Cancel"), QLTextButtonStyle{false, QLFont::caption(QFont::DemiBold)}, this);
    cancelButton->setObjectName(QStringLiteral("rename.cancel"));
    connect(cancelButton, &QAbstractButton::clicked, this, [this] {
        if (cancel_) cancel_();
    });
    row->addWidget(cancelButton, 0, Qt::AlignVCenter);
    column->addLayout(row);
}

QString InlineRenameField::text() const { return field_->text(); }

void InlineRenameField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is taken at the first show only, so hiding and showing the widget again does not pull
    // the keyboard away from elsewhere.
    if (started_) return;
    started_ = true;
    field_->setFocus(Qt::OtherFocusReason);
}

bool InlineRenameField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (cancel_) cancel_();
        // Returning true ends the event here, so neither the field nor its parents handle this
        // Escape as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_InlineRenameField.cpp"
