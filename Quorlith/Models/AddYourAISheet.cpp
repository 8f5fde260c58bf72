#include "Quorlith/Models/AddYourAISheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/ProviderKeySheet.h"
#include "Quorlith/Models/UseSubscriptionSheet.h"
#include "Quorlith/Stores/Models/ModelStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QStringList connectedStates = {QStringLiteral("connected"), QStringLiteral("local"), QStringLiteral("signed_in"),
                                     QStringLiteral("subscription")};
const QStringList customIds = {QStringLiteral("openai-compatible"), QStringLiteral("compatible"), QStringLiteral("custom"),
                               QStringLiteral("other")};

// A full-width choice: symbol and label, the whole row takes the click.
QLRowButton* choiceRow(const QString& objectName, SymbolName symbol, const QString& label, QWidget* window) {
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(content);
    icon->setPixmap(Glyphs::pixmap(symbol, 18, Color::ink(), window->devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, content), 1);
    auto* row = new QLRowButton(content);
    row->setObjectName(objectName);
    row->setAccessibleName(label);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

}  // namespace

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

QList<ModelProviderRow> AddYourAISheet::keyRows(const QList<ModelProviderRow>& providers) {
    QList<ModelProviderRow> rows;
    bool hasCustom = false;
    for (const ModelProviderRow& row : providers) {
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
    auto* keyLayout = new QVBoxLayout(keyStep_);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    // The rows take the keyboard; the step around them only scrolls.
    const ScrollColumn scrolled =
        makeScrollColumn(keyStep_, {.margins = {QLForm::sidePadding, 8, QLForm::sidePadding, 8}, .spacing = 0});
    keyRowsLayout_ = scrolled.column;
    keyLayout->addWidget(scrolled.area);
    keySpinner_ = new QLSpinner(keyStep_, 24);
    keySpinner_->setObjectName(QStringLiteral("addAI.loading"));
    steps_->addWidget(keyStep_);

    subscriptionStep_ = new QWidget;
    auto* subscriptionLayout = new QVBoxLayout(subscriptionStep_);
    subscriptionLayout->setContentsMargins(0, 0, 0, 0);
    steps_->addWidget(subscriptionStep_);

    connect(&store_, &ModelStore::changed, this, &AddYourAISheet::rebuildKeyRows);
    setPath(Path::choose);
}

AddYourAISheet::~AddYourAISheet() = default;

ProviderKeySheet* AddYourAISheet::keySheet() const { return keySheet_; }
UseSubscriptionSheet* AddYourAISheet::subscription() const { return subscription_; }

void AddYourAISheet::setPath(Path path) {
    path_ = path;
    // The subscription step starts afresh each time it is entered.
    if (subscription_) subscription_->deleteLater();
    subscription_ = nullptr;
    switch (path) {
    case Path::choose:
        title_->setText(QStringLiteral("Connect an AI"));
        steps_->setCurrentIndex(0);
        break;
    case Path::key:
        title_->setText(QStringLiteral("Use an API key"));
        rebuildKeyRows();
        steps_->setCurrentIndex(1);
        break;
    case Path::subscription:
        title_->setText(QStringLiteral("Use my subscription"));
        subscription_ = new UseSubscriptionSheet(api_, store_, onChanged_, subscriptionStep_);
        subscriptionStep_->layout()->addWidget(subscription_);
        steps_->setCurrentIndex(2);
        break;
    }
    setWindowTitle(title_->text());
    close_->setVisible(path == Path::choose);
    back_->setVisible(path != Path::choose);
}

void AddYourAISheet::rebuildKeyRows() {
    while (QLayoutItem* item = keyRowsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const ModelProviderRow& row : keyRows(store_.providers())) {
        auto* content = new QWidget;
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(new LogoView(row.id, 28, "puzzlepiece.extension", content));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new QLText(row.name, QLFont::body(), QLText::Tone::primary, 1, content));
        if (row.words && !row.words->isEmpty())
            column->addWidget(new QLText(*row.words, QLFont::caption(), QLText::Tone::secondary, 2, content));
        layout->addLayout(column, 1);
        if (connectedStates.contains(row.state)) {
            auto* mark = new QLText(QStringLiteral("Connected"), QLFont::caption(), QLText::Tone::primary, 1, content);
            mark->setColor(Color::positive());
            mark->setObjectName(QStringLiteral("addAI.connected"));
            layout->addWidget(mark);
        }
        auto* button = new QLRowButton(content);
        button->setObjectName(QStringLiteral("addAI.provider.") + row.id);
        button->setAccessibleName(connectedStates.contains(row.state) ? row.name + QStringLiteral(", Connected") : row.name);
        if (row.words) button->setAccessibleDescription(*row.words);
        connect(button, &QAbstractButton::clicked, this, [this, row] { openKey(row); });
        keyRowsLayout_->addWidget(button);
    }
    keyRowsLayout_->addStretch(1);
    keySpinner_->setVisible(!store_.loaded());
    keySpinner_->move((keyStep_->width() - keySpinner_->width()) / 2, (keyStep_->height() - keySpinner_->height()) / 2);
    keySpinner_->raise();
}

void AddYourAISheet::openKey(const ModelProviderRow& row) {
    if (keySheet_) keySheet_->deleteLater();
    QPointer<AddYourAISheet> self(this);
    keySheet_ = new ProviderKeySheet(api_, row, [self] {
        if (self) self->keySaved();
    }, this);
    keySheet_->setAttribute(Qt::WA_DeleteOnClose);
    keySheet_->open();
}

void AddYourAISheet::keySaved() {
    if (onChanged_) onChanged_();
    // The whole sheet goes, the key sheet with it.
    if (keySheet_) keySheet_->close();
    accept();
}

#include "moc_AddYourAISheet.cpp"
