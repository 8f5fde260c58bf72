/*
 * Holds the state of a key check and keeps the fields, the button and the verdict line in step
 * with it. Typing and pasting both end in setValue(); startCheck() marks the sheet busy, and
 * checked() or checkFailed() records the answer. These methods finish with refresh(), which
 * redraws from the state and uses the button and the verdict widgets unconditionally, so
 * setSaveButton() and addVerdict() must both have run before it.
 */
#include "Quorlith/Views/KeyEntrySheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

KeyEntrySheet::KeyEntrySheet(QWidget* parent) : QDialog(parent) {}

// The base class deletes child widgets after this body has run, so edits inside the sheet still
// exist to be cleared.
KeyEntrySheet::~KeyEntrySheet() { clearValues(); }

bool KeyEntrySheet::canSave() const {
    if (saving_) return false;
    for (const QString& value : values_)
        if (!value.isEmpty()) return true;
    return false;
}

void KeyEntrySheet::setValue(const QString& key, const QString& text) {
    values_.insert(key, text);
    // Typing arrives here with the edit already holding the text; setting it again would throw the
    // caret to the end. An unknown key has no edit and is just stored.
    if (QLineEdit* edit = fields_.value(key); edit && edit->text() != text) edit->setText(text);
    refresh();
}

void KeyEntrySheet::paste(const QString& key, const QString& text) { setValue(key, text.trimmed()); }

KeyEntrySheet::Field KeyEntrySheet::makeField(const QString& key, const QString& label, bool secret, QWidget* row) {
    auto* edit = new QLineEdit(row);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    // textEdited reports the user's own edits and not setText(), so setValue() can write to the
    // edit without being called again.
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) { setValue(key, text); });
    // The paste control is a symbol alone inside a bordered capsule (at this size, a circle).
    auto* pasteButton = new QLIconButton(
        "doc.on.clipboard", QStringLiteral("Paste"), QLIconSize::small, true, QLButtonPhase::idle(), std::nullopt,
        [this, key] {
            // A clipboard without text changes nothing (white space alone still empties the field).
            const QString text = QApplication::clipboard()->text();
            if (!text.isEmpty()) paste(key, text);
        },
        row);
    fields_.insert(key, edit);
    return Field{edit, pasteButton};
}

void KeyEntrySheet::addVerdict(const QString& name, QVBoxLayout* layout) {
    verdict_ = new QWidget(this);
    verdict_->setObjectName(name);
    auto* verdictLayout = new QHBoxLayout(verdict_);
    verdictLayout->setContentsMargins(QLForm::sidePadding, 8, QLForm::sidePadding, 0);
    verdictIcon_ = new QLabel(verdict_);
    verdictLayout->addWidget(verdictIcon_);
    verdictText_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, verdict_);
    verdictLayout->addWidget(verdictText_, 1);
    layout->addWidget(verdict_);

    closeTimer_ = new QTimer(this);
    closeTimer_->setSingleShot(true);
    closeTimer_->setInterval(closeDelayMs);
    connect(closeTimer_, &QTimer::timeout, this, [this] {
        // accept() runs through done(), which clears the values again before the dialog closes.
        saving_ = false;
        accept();
    });
}

bool KeyEntrySheet::startCheck() {
    // A second press during a check, or one with all values empty, changes nothing.
    if (!canSave()) return false;
    saving_ = true;
    refresh();
    return true;
}

void KeyEntrySheet::checked(bool passed, const QString& words) {
    ok_ = passed;
    result_ = words;
    // Cleared for either verdict, so after a refusal canSave() stays false until a value is given
    // again.
    clearValues();
    // A passed check stays busy for the second the green line shows, then closes.
    if (ok_) {
        closeTimer_->start();
        refresh();
        return;
    }
    saving_ = false;
    refresh();
}

void KeyEntrySheet::checkFailed(const std::optional<QString>& failure) {
    ok_ = false;
    // Without a failure text the verdict line is hidden. The kept values make canSave() true again
    // once saving_ is false.
    result_ = failure;
    saving_ = false;
    refresh();
}

void KeyEntrySheet::clearValues() {
    values_.clear();
    for (QLineEdit* edit : fields_) edit->clear();
}

void KeyEntrySheet::done(int result) {
    clearValues();
    QDialog::done(result);
}

void KeyEntrySheet::refresh() {
    saveButton_->setEnabled(canSave());
    verdict_->setVisible(result_.has_value());
    // Nothing is drawn without a result, and the code below dereferences it.
    if (!result_) return;
    const QColor colour = ok_ ? Color::positive() : Color::caution();
    verdictIcon_->setPixmap(Glyphs::pixmap(ok_ ? SymbolName("checkmark.circle.fill") : SymbolName("exclamationmark.triangle.fill"), 16,
                                           colour, devicePixelRatioF()));
    verdictText_->setText(*result_);
    verdictText_->setColor(colour);
}

#include "moc_KeyEntrySheet.cpp"
