#include "Quorlith/Business/ConnectorKeySheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Stores/Business/ConnectorsStore.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A service-given address opens only over https.
std::optional<QUrl> keyHttpsLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}
}  // namespace

std::optional<QUrl> ConnectorKeySheet::keyLink(const ConnectorStatus& c) {
    if (c.keyUrl) return keyHttpsLink(*c.keyUrl);
    if (c.docsUrl) return keyHttpsLink(*c.docsUrl);
    return std::nullopt;
}

ConnectorKeySheet::ConnectorKeySheet(const API& api, ConnectorStatus connector, std::function<void()> onSaved, QWidget* parent)
    : QDialog(parent), api_(api), connector_(std::move(connector)), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("connector.keys"));
    setWindowTitle(QStringLiteral("Set up ") + connector_.name);
    setAccessibleName(windowTitle());
    setWindowModality(Qt::WindowModal);
    resize(480, 520);
    QLSheetCard::dress(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 12, 8);
    auto* cancel = new QLIconButton("xmark", QStringLiteral("Cancel"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                                    [this] { reject(); }, bar);
    cancel->setObjectName(QStringLiteral("connector.keys.cancel"));
    cancel->setToolTip(QStringLiteral("Cancel"));
    barLayout->addWidget(cancel);
    barLayout->addWidget(new QLText(windowTitle(), QLFont::headline(), QLText::Tone::primary, 1, bar), 1, Qt::AlignCenter);
    auto* check = new QLButton(QStringLiteral("Check and save"), QLButtonStyle{QLButtonKind::primary, QLButtonSize::compact, false}, bar);
    check->setSymbol(SymbolName("checkmark"));
    check->setObjectName(QStringLiteral("connector.keys.save"));
    check->setAccessibleName(QStringLiteral("Check and save"));
    connect(check, &QAbstractButton::clicked, this, &ConnectorKeySheet::save);
    saveButton_ = check;
    barLayout->addWidget(check);
    layout->addWidget(bar);

    auto* form = new QLForm(this);
    layout->addWidget(form, 1);
    auto* heading = new QWidget;
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(12);
    headingLayout->addWidget(new LogoView(connector_.id, 40, "puzzlepiece.extension"));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLText(connector_.name, QLFont::headline(), QLText::Tone::primary, 1));
    column->addWidget(new QLText(connector_.access.value_or(connector_.summary), QLFont::footnote(), QLText::Tone::secondary, 0));
    headingLayout->addLayout(column, 1);
    QList<QWidget*> first{heading};
    if (const std::optional<QUrl> link = keyLink(connector_)) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("connector.keys.link"));
        button->setText(QStringLiteral("Open ") + connector_.name + QStringLiteral(" to get the key"));
        button->setAccessibleName(button->text());
        button->setIcon(QIcon(Glyphs::pixmap("arrow.up.right.square", 16, Color::ink(), devicePixelRatioF())));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [url = *link] { openExternalLink(url); });
        first.append(button);
    }
    form->addSection(std::nullopt, first);

    QList<QWidget*> rows;
    for (const ConnectorField& field : connector_.fields) {
        auto* row = new QWidget;
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto* line = new QHBoxLayout;
        auto* edit = new QLineEdit(row);
        edit->setObjectName(QStringLiteral("connector.keys.field.") + field.key);
        edit->setPlaceholderText(field.label);
        edit->setAccessibleName(field.label);
        if (field.secret) edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textEdited, this, [this, key = field.key](const QString& text) { setValue(key, text); });
        line->addWidget(edit, 1);
        auto* pasteButton = new QLIconButton(
            "doc.on.clipboard", QStringLiteral("Paste"), QLIconSize::small, false, QLButtonPhase::idle(), std::nullopt,
            [this, key = field.key] {
                const QString text = QApplication::clipboard()->text();
                if (!text.isNull()) paste(key, text);
            },
            row);
        pasteButton->setObjectName(QStringLiteral("connector.keys.paste.") + field.key);
        pasteButton->setToolTip(QStringLiteral("Paste ") + field.label);
        pasteButton->setAccessibleName(QStringLiteral("Paste ") + field.label);
        line->addWidget(pasteButton);
        rowColumn->addLayout(line);
        if (field.help) rowColumn->addWidget(new QLText(*field.help, QLFont::caption(), QLText::Tone::secondary, 0, row));
        fields_.insert(field.key, edit);
        rows.append(row);
    }
    form->addSection(std::nullopt, rows, QStringLiteral("The key goes to the server once, sealed, and is never kept on this computer."));

    verdict_ = new QWidget(this);
    verdict_->setObjectName(QStringLiteral("connector.keys.result"));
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
    connect(closeTimer_, &QTimer::timeout, this, &QDialog::accept);
    refresh();
}

ConnectorKeySheet::~ConnectorKeySheet() { clearValues(); }

bool ConnectorKeySheet::canSave() const {
    if (saving_) return false;
    for (const QString& value : values_)
        if (!value.isEmpty()) return true;
    return false;
}

void ConnectorKeySheet::setValue(const QString& key, const QString& text) {
    values_.insert(key, text);
    if (QLineEdit* edit = fields_.value(key); edit && edit->text() != text) edit->setText(text);
    refresh();
}

void ConnectorKeySheet::paste(const QString& key, const QString& text) { setValue(key, text.trimmed()); }

void ConnectorKeySheet::save() {
    if (!canSave()) return;
    saving_ = true;
    refresh();
    [](QPointer<ConnectorKeySheet> self, API api, QString id, QMap<QString, QString> values, std::function<void()> onSaved) -> QCoro::Task<> {
        std::optional<ConnectorStatus> answer;
        std::optional<QString> failure;
        try {
            answer = co_await ConnectorsStore::checkKeys(api, id, values);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = QStringLiteral("The server could not do that right now. Try again.");
        }
        // The secrets leave this frame now, whatever happens next.
        values.clear();
        if (self) self->finish(answer, failure);
        // Any answer asks the owner to load the list again, even once the sheet was closed.
        if (answer && onSaved && api.open()) onSaved();
    }(this, api_, connector_.id, values_, onSaved_);
}

void ConnectorKeySheet::finish(std::optional<ConnectorStatus> answer, std::optional<QString> failure) {
    if (!answer) {
        // The request failed: the owner's values stay so they can press again.
        ok_ = false;
        result_ = failure;
    } else {
        ok_ = answer->state == QLatin1String("connected");
        result_ = ok_ ? answer->detail.value_or(QStringLiteral("Connected. The live check passed."))
                      : answer->lastError.value_or(QStringLiteral("The live check did not pass."));
        clearValues();
        if (ok_) closeTimer_->start();
    }
    saving_ = false;
    refresh();
}

void ConnectorKeySheet::clearValues() {
    values_.clear();
    for (QLineEdit* edit : fields_) edit->clear();
}

void ConnectorKeySheet::done(int result) {
    clearValues();
    QDialog::done(result);
}

void ConnectorKeySheet::refresh() {
    saveButton_->setEnabled(canSave());
    verdict_->setVisible(result_.has_value());
    if (!result_) return;
    const QColor colour = ok_ ? Color::positive() : Color::caution();
    verdictIcon_->setPixmap(Glyphs::pixmap(ok_ ? SymbolName("checkmark.circle.fill") : SymbolName("exclamationmark.triangle.fill"), 16,
                                           colour, devicePixelRatioF()));
    verdictText_->setText(*result_);
    verdictText_->setColor(colour);
}

#include "moc_ConnectorKeySheet.cpp"
