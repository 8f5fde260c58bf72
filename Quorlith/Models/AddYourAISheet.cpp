/*
 * Walks the user through connecting an AI in a sheet with three stacked steps: a choice, a list of
 * providers that take a key, and a subscription page. setPath() is the only way between steps and
 * sets the title, the toolbar buttons and the visible page together. The key list is rebuilt from
 * the model store on each change, and a click on a row opens a separate key sheet above this one.
 * Saving a key there reports the change and closes both sheets, while the subscription page
 * receives the change callback directly.
 */
#include "Quorlith/Models/AddYourAISheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/ProviderKeySheet.h"
#include "Quorlith/Models/UseSubscriptionSheet.h"
#include "Quorlith/Stores/Models/ModelStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A provider in one of these states gets the "Connected" mark; any other state counts as not
// connected.
const QStringList connectedStates = {QStringLiteral("connected"), QStringLiteral("local"), QStringLiteral("signed_in"),
                                     QStringLiteral("subscription")};
// Ids that already stand for a server of the user's own. If the store lists one of them, keyRows()
// does not add its built-in row.
const QStringList customIds = {QStringLiteral("openai-compatible"), QStringLiteral("compatible"), QStringLiteral("custom"),
                               QStringLiteral("other")};

// A full-width choice: symbol and label, the whole row takes the click.
QLRowButton* choiceRow(const QString& objectName, SymbolName symbol, const QString& label, QWidget* window) {
    // Made without a parent here and handed to the row button below.
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(content);
    // Drawn for the pixel ratio the sheet has at this moment, so the symbol is sharp on a
    // high-density screen.
    icon->setPixmap(Glyphs::pixmap(symbol, 18, Color::ink(), window->devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, content), 1);
    auto* row = new QLRowButton(content);
    row->setObjectName(objectName);
    row->setAccessibleName(label);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

// A provider that takes a key: logo, name, its words, "Connected" once it is. It keeps the provider it
// shows, so a click opens the key sheet for the provider as it is now.
class KeyRowContent final : public QWidget {
public:
    KeyRowContent() {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 8);
        // The row's whole layout, kept so that set() can put the logo in at the front later, once
        // the provider is known.
        logo_ = layout;
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        name_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, this);
        words_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 2, this);
        column->addWidget(name_);
        column->addWidget(words_);
        layout->addLayout(column, 1);
        mark_ = new QLText(QStringLiteral("Connected"), QLFont::caption(), QLText::Tone::primary, 1, this);
        mark_->setColor(Color::positive());
        mark_->setObjectName(QStringLiteral("addAI.connected"));
        layout->addWidget(mark_);
    }

    void set(const ModelProviderRow& row, bool connected) {
        // The logo is made on the first call and again only if the id changes, so a reload that
        // alters just the words or the state leaves it alone. `row_` still holds the previous
        // provider here, which is why it is assigned after this test.
        if (!logoView_ || row.id != row_.id) {
            delete logoView_;
            logoView_ = new LogoView(row.id, 28, "puzzlepiece.extension", this);
            logo_->insertWidget(0, logoView_);
        }
        row_ = row;
        name_->setText(row.name);
        // Missing words and empty words are treated alike: the second line is hidden, and the name
        // stands alone.
        const bool hasWords = row.words && !row.words->isEmpty();
        words_->setVisible(hasWords);
        words_->setText(hasWords ? *row.words : QString());
        mark_->setVisible(connected);
    }
    [[nodiscard]] const ModelProviderRow& row() const { return row_; }

private:
    ModelProviderRow row_;
    QHBoxLayout* logo_;
    LogoView* logoView_ = nullptr;
    QLText* name_;
    QLText* words_;
    QLText* mark_;
};

// Expects a button whose content is a KeyRowContent, as refreshKeyRows() makes them; the cast is
// unchecked, so a button from choiceRow() must not come here. The connection is spoken as well as
// shown: a connected provider called "Acme" is announced as "Acme, Connected".
void presentKeyRow(QLRowButton* button, const ModelProviderRow& row) {
    const bool connected = connectedStates.contains(row.state);
    static_cast<KeyRowContent*>(button->content())->set(row, connected);
    button->setAccessibleName(connected ? row.name + QStringLiteral(", Connected") : row.name);
    button->setAccessibleDescription(row.words.value_or(QString()));
}

}  // namespace

// The row for any compatible server, built here rather than read from the store. Its id is also in
// `customIds`, so once the store lists a provider under that id, the store's row takes its place.
ModelProviderRow AddYourAISheet::customServerRow() {
    ModelProviderRow row;
    row.id = QStringLiteral("openai-compatible");
    row.name = QStringLiteral("Other OpenAI-compatible");
    row.kindWords = QStringLiteral("Your own endpoint");
    row.state = QStringLiteral("disconnected");
    row.words = QStringLiteral("A server address and an API key for any provider that works like OpenAI.");
    row.route = QStringLiteral("openai-compatible-workspace");
    row.fields = QList<ModelProviderRow::Field>{
        {QStringLiteral("baseUrl"), QStringLiteral("Base URL"), false, false, QStringLiteral("https://api.example.com/v1")},
        {QStringLiteral("token"), QStringLiteral("API key"), true, false, std::nullopt},
    };
    row.needsModel = true;
    return row;
}

// Keeps the store's order and makes sure there is a way to add one's own server. Providers A and B
// become A, B and the built-in row; if B has an id from `customIds`, the result is just A and B.
// An empty list gives the built-in row alone.
QList<ModelProviderRow> AddYourAISheet::keyRows(const QList<ModelProviderRow>& providers) {
    QList<ModelProviderRow> rows;
    bool hasCustom = false;
    for (const ModelProviderRow& row : providers) {
        // This provider is listed only when it brings fields to fill in; without them the key
        // sheet would have nothing to ask for.
        if (row.id == QLatin1String("claude-code") && (!row.fields || row.fields->isEmpty())) continue;
        hasCustom = hasCustom || customIds.contains(row.id);
        rows.append(row);
    }
    if (!hasCustom) rows.append(customServerRow());
    return rows;
}

AddYourAISheet::AddYourAISheet(const API& api, ModelStore& store, std::function<void()> onChanged, QWidget* parent)
    : QDialog(parent), api_(api), store_(store), onChanged_(std::move(onChanged)) {
    setWindowModality(Qt::WindowModal);
    resize(480, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Toolbar: "Close" on the first step, "Back" on the others; the step's title in the middle.
    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    close_ = new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                              [this] { reject(); }, bar);
    close_->setObjectName(QStringLiteral("addAI.close"));
    close_->setToolTip(QStringLiteral("Close"));
    barLayout->addWidget(close_);
    back_ = new QLTextButton(QStringLiteral("Back"), QLTextButtonStyle{false, QLFont::body()}, bar);
    back_->setObjectName(QStringLiteral("addAI.back"));
    connect(back_, &QAbstractButton::clicked, this, [this] { setPath(Path::choose); });
    barLayout->addWidget(back_);
    title_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, bar);
    title_->setObjectName(QStringLiteral("addAI.title"));
    title_->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(title_, 1);
    layout->addWidget(bar);

    // setPath() selects pages by number, so the order in which they are added below matters:
    // choice 0, keys 1, subscription 2.
    steps_ = new QStackedWidget(this);
    layout->addWidget(steps_, 1);

    // Step one: the choice.
    auto* choose = new QLForm;
    choose->addSection(std::nullopt, {new QLText(QStringLiteral("Power quorlith with an API key or with a subscription you already "
                                                                "pay for. Nothing here uses a key that belongs to quorlith."),
                                                 QLFont::subheadline(), QLText::Tone::secondary, 0)});
    auto* useKey = choiceRow(QStringLiteral("addAI.useKey"), "key", QStringLiteral("Use an API key"), this);
    connect(useKey, &QAbstractButton::clicked, this, [this] { setPath(Path::key); });
    auto* useSubscription = choiceRow(QStringLiteral("addAI.useSubscription"), "person.crop.circle.badge.checkmark",
                                      QStringLiteral("Use my subscription"), this);
    connect(useSubscription, &QAbstractButton::clicked, this, [this] { setPath(Path::subscription); });
    choose->addSection(std::nullopt, {useKey, useSubscription},
                       QStringLiteral("A subscription signs in through that company's official app or command line, on a computer "
                                      "you have already connected."));
    steps_->addWidget(choose);

    // Step two: the providers that take a key, following the store.
    keyStep_ = new QWidget;
    // The spinner lies over the list's middle, however the sheet is sized.
    auto* keyLayout = new QGridLayout(keyStep_);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    // The rows take the keyboard; the step around them only scrolls.
    const ScrollColumn scrolled =
        makeScrollColumn(keyStep_, {.margins = {QLForm::sidePadding, 8, QLForm::sidePadding, 8}, .spacing = 0});
    keyRows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0}, scrolled.content);
    keyRows_->setObjectName(QStringLiteral("addAI.keyRows"));
    scrolled.column->addWidget(keyRows_);
    scrolled.column->addStretch(1);
    keyLayout->addWidget(scrolled.area, 0, 0);
    keySpinner_ = new QLSpinner(keyStep_, 24);
    keySpinner_->setObjectName(QStringLiteral("addAI.loading"));
    // Shares the grid cell with the scrolling list, which is what lays it over the rows.
    keyLayout->addWidget(keySpinner_, 0, 0, Qt::AlignCenter);
    steps_->addWidget(keyStep_);

    subscriptionStep_ = new QWidget;
    auto* subscriptionLayout = new QVBoxLayout(subscriptionStep_);
    subscriptionLayout->setContentsMargins(0, 0, 0, 0);
    steps_->addWidget(subscriptionStep_);

    // Connected for the whole life of the sheet, so the rows follow the store whichever step is
    // showing.
    connect(&store_, &ModelStore::changed, this, &AddYourAISheet::refreshKeyRows);
    // Needs the title, both toolbar buttons and all the pages, so it comes after everything is
    // built.
    setPath(Path::choose);
}

AddYourAISheet::~AddYourAISheet() = default;

ProviderKeySheet* AddYourAISheet::keySheet() const { return keySheet_; }
UseSubscriptionSheet* AddYourAISheet::subscription() const { return subscription_; }

void AddYourAISheet::setPath(Path path) {
    path_ = path;
    // The subscription step starts afresh each time it is entered.
    if (subscription_) subscription_->deleteLater();
    // deleteLater() only queues the old page for the event loop, so the pointer is cleared at once
    // and subscription() does not hand out a page that is about to go.
    subscription_ = nullptr;
    switch (path) {
    case Path::choose:
        title_->setText(QStringLiteral("Connect an AI"));
        steps_->setCurrentIndex(0);
        break;
    case Path::key:
        title_->setText(QStringLiteral("Use an API key"));
        // The rows are brought up to date before the page is shown, because no change from the
        // store may have arrived since the sheet was built.
        refreshKeyRows();
        steps_->setCurrentIndex(1);
        break;
    case Path::subscription:
        title_->setText(QStringLiteral("Use my subscription"));
        // Made on entry rather than with the other pages, so nothing typed or chosen on an earlier
        // visit is carried over.
        subscription_ = new UseSubscriptionSheet(api_, store_, onChanged_, subscriptionStep_);
        subscriptionStep_->layout()->addWidget(subscription_);
        steps_->setCurrentIndex(2);
        break;
    }
    setWindowTitle(title_->text());
    close_->setVisible(path == Path::choose);
    back_->setVisible(path != Path::choose);
}

void AddYourAISheet::refreshKeyRows() {
    // Kept by provider: a reload of the store (a key saved elsewhere) updates the rows in place, so the
    // row with the keyboard keeps it.
    keyRows_->setItems<QLRowButton>(
        keyRows(store_.providers()), [](const ModelProviderRow& row) { return row.id; },
        [this](const ModelProviderRow& row) {
            // Runs for a provider that has no row yet; rows that stay go through the last
            // function, which only presents the new values.
            auto* content = new KeyRowContent;
            auto* button = new QLRowButton(content);
            button->setObjectName(QStringLiteral("addAI.provider.") + row.id);
            // Captures the content, not the row passed in: that row is a snapshot, while
            // content->row() gives whatever the latest reload put there.
            connect(button, &QAbstractButton::clicked, this, [this, content] { openKey(content->row()); });
            presentKeyRow(button, row);
            return button;
        },
        [](QLRowButton* button, const ModelProviderRow& row) { presentKeyRow(button, row); });
    // The built-in row is there even before the store has loaded, so the spinner, not an empty
    // list, is what tells the user that more is coming. It is raised because it overlaps the list
    // and has to be painted above it.
    keySpinner_->setVisible(!store_.loaded());
    keySpinner_->raise();
}

// Only one key sheet is kept at a time: an earlier one is queued for deletion before the new one
// is made. The callback holds a guarded pointer, so a save that ends after this sheet has gone
// does nothing.
void AddYourAISheet::openKey(const ModelProviderRow& row) {
    if (keySheet_) keySheet_->deleteLater();
    QPointer<AddYourAISheet> self(this);
    keySheet_ = new ProviderKeySheet(api_, row, [self] {
        if (self) self->keySaved();
    }, this);
    // Closing the key sheet, by the user or from keySaved(), also frees it.
    keySheet_->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*keySheet_);
}

// Runs from inside the key sheet's own callback. Closing that sheet here does not destroy it on
// the spot, since Qt deletes a close-and-delete widget later from the event loop, so the caller
// can still return. The host hears of the change first, and the dialog then ends as accepted,
// whereas the Close button rejects it.
void AddYourAISheet::keySaved() {
    if (onChanged_) onChanged_();
    // The whole sheet goes, the key sheet with it.
    if (keySheet_) keySheet_->close();
    accept();
}

#include "moc_AddYourAISheet.cpp"
