#include "Quorlith/Settings/YourNamePage.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/YourNameStore.h"

#include <QVBoxLayout>

YourNamePage::YourNamePage(YourNameStore& store, NameSync& sync, QWidget* parent)
    : QWidget(parent), store_(store), sync_(&sync) {
    setObjectName(QStringLiteral("settings.yourName"));
    setWindowTitle(QStringLiteral("Your name"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    field_ = new QLUnderlinedField(QLUnderlinedField::Line::hairline, this);
    field_->setObjectName(QStringLiteral("settings.name.field"));
    field_->setPlaceholderText(QStringLiteral("What your bot calls you"));
    field_->setAccessibleName(QStringLiteral("Your name"));
    field_->setFont(QLFont::title3());
    // No box: 10 above and below the words and the hairline along the bottom edge.
    field_->setFrame(false);
    field_->setTextMargins(0, 10, 0, 10);
    field_->setText(store_.name());
    column->addWidget(field_);
    column->addWidget(new QLText(QStringLiteral("Your bots use this name when they talk to you."), QLFont::footnote(),
                                 QLText::Tone::secondary, 0, this));
    column->addStretch(1);
    connect(field_, &QLineEdit::returnPressed, this, &YourNamePage::saveName);
}

YourNamePage::~YourNamePage() {
    // A page popped off its stack may go without being hidden first: leaving it still saves.
    if (isVisible()) saveName();
}

void YourNamePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    field_->setText(store_.name());
    field_->setFocus();
}

void YourNamePage::hideEvent(QHideEvent* event) {
    saveName();
    QWidget::hideEvent(event);
}

void YourNamePage::saveName() {
    const QString name = field_->text().trimmed();
    if (name.isEmpty()) return;
    // The stored value itself, not the mirror that follows it shortly: Return and then leaving at
    // once must not send the same name twice.
    if (name == store_.storedOwnName().value_or(QString())) return;
    store_.saveOwnName(name);
    // The push belongs to the account, not to this page: leaving does not stop it.
    if (sync_) sync_->push(name);
}

#include "moc_YourNamePage.cpp"
