/*
 * Collects the choices for a new share and sends them. The constructor builds the widgets, and
 * both their signals and outside callers go through the same setters, which store a value and end
 * in refresh(). refresh() derives the Next button and the error line from the stored members, so
 * those members decide what shows. save() sends payload() in a coroutine, then either closes the
 * sheet and hands over the created share, or keeps it open with the entries intact and an error to
 * read.
 */
#include "Quorlith/Business/NewShareSheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Business/SharesStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

// With no connected account, connector_ stays empty and canGoNext() keeps Next off whatever else
// is entered.
NewShareSheet::NewShareSheet(API api, QList<QLConnected> connected, std::function<void(const QLShare&)> made, QWidget* parent)
    : QDialog(parent), api_(std::move(api)), connected_(std::move(connected)), made_(std::move(made)) {
    setObjectName(QStringLiteral("share.new"));
    setWindowTitle(QStringLiteral("Share part of an account"));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::WindowModal);
    resize(480, 520);
    QLSheetCard::dress(*this);
    // The first account is chosen from the start.
    if (!connected_.isEmpty()) connector_ = connected_.first().id;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);
    const FormSheetBar top = makeFormSheetBar(*this, QStringLiteral("Next"), SymbolName("arrow.right"));
    top.cancel->setObjectName(QStringLiteral("share.new.cancel"));
    top.action->setObjectName(QStringLiteral("share.new.next"));
    top.action->setAccessibleName(QStringLiteral("Next"));
    connect(top.action, &QAbstractButton::clicked, this, &NewShareSheet::save);
    next_ = top.action;
    layout->addWidget(top.bar);

    auto* form = new QLForm(this);
    layout->addWidget(form, 1);
    QList<QLPicker::Choice> accounts;
    for (const QLConnected& account : connected_) accounts.append({account.name, account.id});
    account_ = new QLPicker(QStringLiteral("Account"), accounts, connector_);
    connect(account_, &QLPicker::selectionChanged, this, [this](const QVariant& value) { setConnector(value.toString()); });
    part_ = new QLPicker(QStringLiteral("Part"),
                         {{QStringLiteral("Label"), QStringLiteral("label")}, {QStringLiteral("Calendar"), QStringLiteral("calendar")},
                          {QStringLiteral("Folder"), QStringLiteral("folder")}, {QStringLiteral("List"), QStringLiteral("list")}},
                         kind_);
    connect(part_, &QLPicker::selectionChanged, this, [this](const QVariant& value) { setKind(value.toString()); });
    nameField_ = new QLineEdit;
    nameField_->setObjectName(QStringLiteral("share.new.name"));
    nameField_->setPlaceholderText(QStringLiteral("Its name, for example Invoices"));
    nameField_->setAccessibleName(QStringLiteral("Its name"));
    // textEdited fires for typing but not for setText(), so setName() can write to the field
    // without being called again.
    connect(nameField_, &QLineEdit::textEdited, this, &NewShareSheet::setName);
    form->addSection(QStringLiteral("What to share"), {account_, part_, nameField_});
    emailField_ = new QLineEdit;
    emailField_->setObjectName(QStringLiteral("share.new.email"));
    emailField_->setPlaceholderText(QStringLiteral("Their email"));
    emailField_->setAccessibleName(QStringLiteral("Their email"));
    connect(emailField_, &QLineEdit::textEdited, this, &NewShareSheet::setEmail);
    change_ = new QLSwitch(QStringLiteral("They can make changes"));
    change_->setObjectName(QStringLiteral("share.new.change"));
    change_->setAccessibleName(QStringLiteral("They can make changes"));
    connect(change_, &QAbstractButton::toggled, this, &NewShareSheet::setCanChange);
    form->addSection(QStringLiteral("Who"), {emailField_, change_},
                     QStringLiteral("Off means read only. You approve it on the next screen, and you can stop sharing any time."));
    errorLine_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0);
    errorLine_->setObjectName(QStringLiteral("share.new.error"));
    errorLine_->setColor(Color::red());
    form->addSection(std::nullopt, {errorLine_});
    // This has to come last: refresh() uses next_ and errorLine_, which have no value until the
    // code above sets them. Next starts off because the name and the email are still empty.
    refresh();
}

// Takes its values as arguments, so the rule can be checked without a sheet. A name of two spaces
// trims to nothing and fails, while "Invoices" passes. The email test only looks for an @.
bool NewShareSheet::canGoNext(bool saving, const QString& connector, const QString& name, const QString& email) {
    return !saving && !connector.isEmpty() && !trimSpacesAndTabs(name).isEmpty() && email.contains(QLatin1Char('@'));
}

bool NewShareSheet::canGoNext() const { return canGoNext(saving_, connector_, name_, email_); }

// The switch becomes the access word here: on gives "write", off gives "read", the word
// ShareRow::accessWord() shows as "Read only".
NewSharePayload NewShareSheet::payload() const {
    return {connector_, kind_, name_, email_, canChange_ ? QStringLiteral("write") : QStringLiteral("read")};
}

void NewShareSheet::setConnector(const QString& id) {
    connector_ = id;
    refresh();
}
void NewShareSheet::setKind(const QString& kind) {
    kind_ = kind;
    refresh();
}
void NewShareSheet::setName(const QString& name) {
    name_ = name;
    // While the person types, the field already holds this text. Setting it again would move the
    // cursor to the end, so only a different value is written.
    if (nameField_->text() != name) nameField_->setText(name);
    refresh();
}
void NewShareSheet::setEmail(const QString& email) {
    email_ = email;
    if (emailField_->text() != email) emailField_->setText(email);
    refresh();
}
void NewShareSheet::setCanChange(bool canChange) {
    canChange_ = canChange;
    // setChecked() emits toggled, which calls this setter again. By then the switch holds the
    // value, so the nested call only refreshes.
    if (change_->isChecked() != canChange) change_->setChecked(canChange);
    refresh();
}

void NewShareSheet::save() {
    // canGoNext() is false while saving_ is set, so a second call during a request sends nothing.
    if (!canGoNext()) return;
    saving_ = true;
    refresh();
    // The coroutine takes parameters instead of captures: parameters are copied into its frame,
    // while captures would die with the temporary lambda at the end of this statement. The payload
    // is a copy too, so edits made during the request do not change what is sent.
    [](QPointer<NewShareSheet> self, API api, NewSharePayload payload) -> QCoro::Task<> {
        try {
            const QLShare share = co_await SharesStore::create(api, payload);
            // The sheet may have been destroyed during the wait, so self is tested before any
            // member is touched. The catch blocks do the same.
            if (!self) co_return;
            self->saving_ = false;
            // The callback is copied out first because a sheet set to delete itself on close may
            // not outlive accept() for long. The share is held in the coroutine's own frame.
            auto made = self->made_;
            self->accept();
            if (made) made(share);
        } catch (const Failure& failure) {
            // A Failure brings its own words, and any other exception gets the fixed sentence
            // below. Both clear saving_ before refresh(), which turns Next on again for another
            // try.
            if (!self) co_return;
            self->error_ = failure.text();
            self->saving_ = false;
            self->refresh();
        } catch (...) {
            if (!self) co_return;
            self->error_ = QStringLiteral("The server could not do that right now. Try again.");
            self->saving_ = false;
            self->refresh();
        }
    }(this, api_, payload());
}

void NewShareSheet::refresh() {
    next_->setEnabled(canGoNext());
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
}

#include "moc_NewShareSheet.cpp"
