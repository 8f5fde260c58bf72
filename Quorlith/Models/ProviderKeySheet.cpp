/*
 * Builds the window-modal sheet that takes a provider's key fields, posts them to the service for
 * checking and shows the outcome. The constructor makes one input per provider field with the base
 * class's helpers; save gathers the values and sends them, and finish turns the reply into a
 * verdict or a failure. The request runs in a coroutine that owns its data and only watches the
 * sheet, so closing the sheet doesn't cancel the check.
 */
#include "Quorlith/Models/ProviderKeySheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ExternalLink.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The service's verdict on a key: a missing "ok" is a refusal.
struct KeyCheckAnswer {
    std::optional<bool> ok;
    // The service's own message; when it is missing, finish supplies a default sentence.
    std::optional<QString> words;
    static KeyCheckAnswer fromJson(const QJsonValue& json) {
        const JsonReader reader(json);
        return KeyCheckAnswer{reader.looseBool(QStringLiteral("ok")), reader.looseString(QStringLiteral("words"))};
    }
};

// Gives nullopt for a missing address, and for one that isExternalLink turns down; the constructor
// then adds no link button. Strict parsing makes malformed text an invalid URL, where the default
// mode would try to repair it.
std::optional<QUrl> docsLink(const std::optional<QString>& docs) {
    if (!docs) return std::nullopt;
    const QUrl url(*docs, QUrl::StrictMode);
    if (!isExternalLink(url)) return std::nullopt;
    return url;
}

}  // namespace

// The id goes through encodePathSegment because it becomes one part of the path: "acme" gives
// "/api/world/models/providers/acme/key".
QString ProviderKeySheet::keyPath(const QString& providerId) {
    return QStringLiteral("/api/world/models/providers/") + API::encodePathSegment(providerId) + QStringLiteral("/key");
}

// The provider argument is moved into provider_, so the body must read provider_; the parameter is
// left moved-from.
ProviderKeySheet::ProviderKeySheet(const API& api, ModelProviderRow provider, std::function<void()> onSaved, QWidget* parent)
    : KeyEntrySheet(parent), api_(api), provider_(std::move(provider)), onSaved_(std::move(onSaved)) {
    setWindowTitle(QStringLiteral("Connect ") + provider_.name);
    setWindowModality(Qt::WindowModal);
    resize(480, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);

    // Toolbar: cancel at the leading edge, the check at the trailing edge.
    const FormSheetBar top = makeFormSheetBar(*this, QStringLiteral("Check and save"), SymbolName("checkmark"));
    top.cancel->setObjectName(QStringLiteral("key.cancel"));
    top.action->setObjectName(QStringLiteral("key.save"));
    connect(top.action, &QAbstractButton::clicked, this, &ProviderKeySheet::save);
    setSaveButton(top.action);
    layout->addWidget(top.bar);

    auto* form = new QLForm(this);
    // The stretch of 1 gives the form the spare height, while the toolbar above and the verdict
    // below keep their own.
    layout->addWidget(form, 1);

    // The provider: logo, name, its line, and where to get a key.
    auto* heading = new QWidget;
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->addWidget(new LogoView(provider_.id, 32, "puzzlepiece.extension"));
    auto* column = new QVBoxLayout;
    column->addWidget(new QLText(provider_.name, QLFont::headline(), QLText::Tone::primary, 1));
    if (provider_.words) {
        auto* words = new QLText(*provider_.words, QLFont::footnote(), QLText::Tone::secondary, 0);
        words->setObjectName(QStringLiteral("key.words"));
        column->addWidget(words);
    }
    headingLayout->addLayout(column, 1);
    QList<QWidget*> first{heading};
    if (const std::optional<QUrl> docs = docsLink(provider_.docs)) {
        auto* link = new QToolButton;
        link->setObjectName(QStringLiteral("key.docs"));
        link->setText(QStringLiteral("Get a key from ") + provider_.name);
        // The symbol in the ink of the appearance in force, drawn again on a switch.
        const auto inkKey = [link] { link->setIcon(QIcon(Glyphs::pixmap("key", 16, Color::ink(), link->devicePixelRatioF()))); };
        inkKey();
        new AppearanceWatch(link, inkKey);
        link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        link->setAutoRaise(true);
        // The URL is captured by value because docs ends with this if block, long before a click
        // can arrive.
        connect(link, &QToolButton::clicked, this, [url = *docs] { openExternalLink(url); });
        first.append(link);
    }
    form->addSection(std::nullopt, first);

    QList<QWidget*> rows;
    // A provider without a field list yields no rows, and the Key section is then added empty. The
    // loop keeps the temporary list from value_or alive, but its field references must not be kept
    // beyond it.
    for (const ModelProviderRow::Field& field : provider_.fields.value_or(QList<ModelProviderRow::Field>())) {
        auto* row = new QWidget;
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        // A field that doesn't say whether it is secret is made as a plain one.
        const Field made = makeField(field.key, field.label, field.secret.value_or(false), row);
        made.edit->setObjectName(QStringLiteral("key.field.") + field.key);
        rowLayout->addWidget(made.edit, 1);
        made.pasteButton->setObjectName(QStringLiteral("key.paste.") + field.key);
        made.pasteButton->setToolTip(QStringLiteral("Paste"));
        rowLayout->addWidget(made.pasteButton);
        rows.append(row);
    }
    form->addSection(QStringLiteral("Key"), rows);

    addVerdict(QStringLiteral("key.result"), layout);
    // Comes last, once the save button, the fields and the verdict line all exist.
    refresh();
}

// Sends nothing when startCheck declines. Otherwise the values are copied first, so typing during
// the check doesn't alter the request.
void ProviderKeySheet::save() {
    if (!startCheck()) return;
    QJsonObject given;
    for (auto it = values().begin(); it != values().end(); ++it) given.insert(it.key(), it.value());
    // Everything is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would die with this temporary lambda at the end of the statement,
    // before the reply arrives. The QPointer turns null if the sheet is destroyed meanwhile.
    [](QPointer<ProviderKeySheet> self, API api, QString path, QJsonObject body, std::function<void()> onSaved) -> QCoro::Task<> {
        std::optional<KeyCheckAnswer> answer;
        std::optional<QString> failure;
        try {
            answer = co_await api.request<KeyCheckAnswer>(QStringLiteral("POST"), path, QJsonValue(body), timeoutSeconds);
        } catch (const Failure& error) {
            // Failures are only recorded here, so success and failure both reach the single finish
            // call below.
            failure = error.text();
        } catch (...) {
            failure = QStringLiteral("The server could not do that right now. Try again.");
        }
        // The secrets leave this frame now, whatever happens next.
        body = QJsonObject();
        // False covers both a refusal and no answer at all; the next line keeps them apart by
        // sending nullopt when there was no answer. A reply with ok false and words "Expired"
        // becomes finish(false, "Expired", nullopt), while a thrown Failure becomes
        // finish(nullopt, nullopt, its text).
        const bool passed = answer && answer->ok.value_or(false);
        if (self) self->finish(answer ? std::optional<bool>(passed) : std::nullopt, answer ? answer->words : std::nullopt, failure);
        // A passed check is reported even when the sheet was closed meanwhile.
        if (passed && onSaved && api.open()) onSaved();
    }(this, api_, keyPath(provider_.id), QJsonObject{{QStringLiteral("values"), given}}, onSaved_);
}

// An empty passed means the check never got a verdict, so it goes to checkFailed and is not shown
// as a rejected key.
void ProviderKeySheet::finish(std::optional<bool> passed, std::optional<QString> words, std::optional<QString> failure) {
    if (!passed) {
        checkFailed(failure);
        return;
    }
    // The service's words win for either verdict, even when they are an empty string; the default
    // sentences apply only when words is nullopt.
    checked(*passed, words ? *words : *passed ? QStringLiteral("Connected.") : QStringLiteral("The key did not pass the check."));
}

#include "moc_ProviderKeySheet.cpp"
