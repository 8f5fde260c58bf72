/*
 * Builds a window-modal form from a connector's fields and sends what was entered to the service
 * for a live check. The constructor lays out the bar, a heading with an optional link for getting
 * the key, one row per field and the verdict line, using calls inherited from KeyEntrySheet.
 * save() starts a coroutine that works on its own copies, so an answer may arrive after the sheet
 * is gone. finish() turns that answer or failure into the verdict, and onSaved then lets the owner
 * reload.
 */
#include "Quorlith/Business/ConnectorKeySheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FormSheetBar.h"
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

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A service-given address opens only over https.
std::optional<QUrl> keyHttpsLink(const QString& text) {
    // Strict mode refuses malformed text, where QUrl's default tolerant mode would try to repair
    // it.
    const QUrl url(text, QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so an address written with HTTPS in capitals passes
    // too. Plain http, or an address without a host, yields no link and therefore no button.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}
}  // namespace

std::optional<QUrl> ConnectorKeySheet::keyLink(const ConnectorStatus& c) {
    // A key address that is present decides alone: if it is not https the result is none, even
    // when the docs address would have passed.
    if (c.keyUrl) return keyHttpsLink(*c.keyUrl);
    if (c.docsUrl) return keyHttpsLink(*c.docsUrl);
    return std::nullopt;
}

QList<ConnectorField> ConnectorKeySheet::fieldsToAsk(const ConnectorStatus& c) {
    // The connector's own fields, none invented: one that names none shows an empty section.
    return c.fields;
}

ConnectorKeySheet::ConnectorKeySheet(const API& api, ConnectorStatus connector, std::function<void()> onSaved, QWidget* parent)
    : KeyEntrySheet(parent), api_(api), connector_(std::move(connector)), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("connector.keys"));
    setWindowTitle(QStringLiteral("Set up ") + connector_.name);
    setAccessibleName(windowTitle());
    setWindowModality(Qt::WindowModal);
    resize(480, 520);
    QLSheetCard::dress(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);

    const FormSheetBar top = makeFormSheetBar(*this, QStringLiteral("Check and save"), SymbolName("checkmark"));
    top.cancel->setObjectName(QStringLiteral("connector.keys.cancel"));
    top.action->setObjectName(QStringLiteral("connector.keys.save"));
    top.action->setAccessibleName(QStringLiteral("Check and save"));
    connect(top.action, &QAbstractButton::clicked, this, &ConnectorKeySheet::save);
    setSaveButton(top.action);
    layout->addWidget(top.bar);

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
    // The access text wins over the summary when the connector has one.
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
        // The address is captured by value because `link` ends with this block while the button
        // lives on.
        connect(button, &QToolButton::clicked, this, [url = *link] { openExternalLink(url); });
        first.append(button);
    }
    form->addSection(std::nullopt, first);

    QList<QWidget*> rows;
    for (const ConnectorField& field : fieldsToAsk(connector_)) {
        auto* row = new QWidget;
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto* line = new QHBoxLayout;
        const Field made = makeField(field.key, field.label, field.secret, row);
        // The key goes into the object name, so keys must differ within a connector for each field
        // to be found by name.
        made.edit->setObjectName(QStringLiteral("connector.keys.field.") + field.key);
        line->addWidget(made.edit, 1);
        made.pasteButton->setObjectName(QStringLiteral("connector.keys.paste.") + field.key);
        made.pasteButton->setToolTip(QStringLiteral("Paste ") + field.label);
        made.pasteButton->setAccessibleName(QStringLiteral("Paste ") + field.label);
        line->addWidget(made.pasteButton);
        rowColumn->addLayout(line);
        if (field.help) rowColumn->addWidget(new QLText(*field.help, QLFont::caption(), QLText::Tone::secondary, 0, row));
        rows.append(row);
    }
    form->addSection(std::nullopt, rows, QStringLiteral("The key goes to the server once, sealed, and is never kept on this computer."));

    addVerdict(QStringLiteral("connector.keys.result"), layout);
    refresh();
}

void ConnectorKeySheet::save() {
    // When startCheck() refuses, nothing is sent and the sheet stays as it is.
    if (!startCheck()) return;
    // The lambda captures nothing and takes everything as by-value parameters. Parameters are
    // copied into the coroutine's frame, while captures would die with the temporary lambda at the
    // first suspension.
    [](QPointer<ConnectorKeySheet> self, API api, QString id, QMap<QString, QString> values, std::function<void()> onSaved) -> QCoro::Task<> {
        std::optional<ConnectorStatus> answer;
        std::optional<QString> failure;
        try {
            // From here exactly one of the two is set: `answer` when the call returns, `failure`
            // when it throws.
            answer = co_await ConnectorsStore::checkKeys(api, id, values);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            // The returned task is dropped, so an exception leaving the coroutine would reach no
            // one; the owner gets a general sentence instead.
            failure = QStringLiteral("The server could not do that right now. Try again.");
        }
        // The secrets leave this frame now, whatever happens next.
        values.clear();
        // `self` is null once the sheet has been destroyed during the wait; then the verdict is
        // skipped, but onSaved below still runs from its own copy.
        if (self) self->finish(answer, failure);
        // Any answer asks the owner to load the list again, even once the sheet was closed.
        if (answer && onSaved && api.open()) onSaved();
    }(this, api_, connector_.id, values(), onSaved_);
}

// No answer means that the call itself failed. An answer in a state other than "connected" is a
// check that ran and did not pass, and shows the connector's last error or a fixed sentence.
void ConnectorKeySheet::finish(std::optional<ConnectorStatus> answer, std::optional<QString> failure) {
    if (!answer) {
        checkFailed(failure);
        return;
    }
    const bool connected = answer->state == QLatin1String("connected");
    checked(connected, connected ? answer->detail.value_or(QStringLiteral("Connected. The live check passed."))
                                 : answer->lastError.value_or(QStringLiteral("The live check did not pass.")));
}

#include "moc_ConnectorKeySheet.cpp"
