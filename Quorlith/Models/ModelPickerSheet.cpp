#include "Quorlith/Models/ModelPickerSheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/ProviderKeySheet.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QStringList pickerConnectedStates = {QStringLiteral("connected"), QStringLiteral("local"), QStringLiteral("built_in"),
                                     QStringLiteral("signed_in"), QStringLiteral("subscription")};
const QString customServerId = QStringLiteral("openai-compatible");

bool matches(const QString& text, const QString& query) { return text.contains(query, Qt::CaseInsensitive); }

QString capitalizedWords(const QString& text) {
    QString result = text.toLower();
    bool start = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return result;
}

QLText* pickerSectionHeader(const QString& text) {
    auto* header = new QLText(text, QLFont::headline(), QLText::Tone::primary, 1);
    header->setContentsMargins(0, 14, 0, 4);
    return header;
}

QWidget* hbox(QWidget* parent = nullptr) {
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}

}  // namespace

ModelPickerSheet::Row ModelPickerSheet::makeRow(const QString& model, const EngineChoice& engine, const ModelStore& store) {
    Row row{model, model, store.modelName(engine.provider, model), std::nullopt, std::nullopt, false};
    for (const EngineModel& info : engine.modelInfo) {
        if (info.id != model) continue;
        row.family = info.family;
        row.tier = info.tier;
        row.isNew = info.isNew.value_or(false);
        break;
    }
    return row;
}

QList<ModelPickerSheet::Row> ModelPickerSheet::rows(const EngineChoice& engine, const QString& query, const ModelStore& store) {
    QList<Row> list;
    for (const QString& id : ModelStore::modelIDs(engine.provider, engine.models)) {
        Row row = makeRow(id, engine, store);
        if (query.isEmpty() || matches(row.name, query) || matches(row.id, query)) list.append(std::move(row));
    }
    return list;
}

QList<ModelPickerSheet::Group> ModelPickerSheet::groups(const QList<Row>& rows) {
    QStringList families;
    for (const Row& row : rows)
        if (row.family && !families.contains(*row.family)) families.append(*row.family);
    if (families.size() < 2) return {Group{std::nullopt, rows}};
    QList<Group> list;
    for (const QString& family : families) {
        Group group{family, {}};
        for (const Row& row : rows)
            if (row.family == family) group.rows.append(row);
        list.append(group);
    }
    Group rest{std::nullopt, {}};
    for (const Row& row : rows)
        if (!row.family) rest.rows.append(row);
    if (!rest.rows.isEmpty()) list.append(rest);
    return list;
}

bool ModelPickerSheet::isInUse(const ModelStore& store, const Row& row, const QString& engineId) {
    const auto& selection = store.selection();
    return selection && selection->engineId == engineId && selection->model && selection->model == row.model;
}

QList<ModelProviderRow> ModelPickerSheet::providersToConnect(const ModelStore& store, const QString& query) {
    QStringList behindEngines;
    if (store.catalog())
        for (const EngineChoice& engine : store.catalog()->engineList()) behindEngines.append(engine.provider);
    QList<ModelProviderRow> list;
    for (const ModelProviderRow& provider : store.providers()) {
        if (pickerConnectedStates.contains(provider.state) || provider.state == QLatin1String("coming_soon")) continue;
        if (behindEngines.contains(provider.id) || provider.id == customServerId) continue;
        if (!provider.fields || provider.fields->isEmpty()) continue;
        if (!query.isEmpty() && !matches(provider.name, query)) continue;
        list.append(provider);
    }
    return list;
}

std::optional<ModelProviderRow> ModelPickerSheet::customServerProvider(const QList<ModelProviderRow>& providers) {
    for (const ModelProviderRow& provider : providers)
        if (provider.id == customServerId && !pickerConnectedStates.contains(provider.state)) return provider;
    return std::nullopt;
}

bool ModelPickerSheet::noEngineReady(const ModelStore& store) {
    if (!store.loaded() || store.isHouse()) return false;
    if (!store.catalog()) return true;
    for (const EngineChoice& engine : store.catalog()->engineList())
        if (engine.ready) return false;
    return true;
}

QString ModelPickerSheet::providerTitle(const ModelProviderRow& provider) {
    const QString maker = makerDisplayName(provider.id);
    if (maker != capitalizedWords(provider.id)) return maker;
    return ModelStore::cleanModelName(provider.name);
}

ModelPickerSheet::ModelPickerSheet(const API& api, ModelStore& store, QWidget* parent)
    : QDialog(parent), api_(api), store_(store) {
    setWindowTitle(QStringLiteral("Model"));
    setWindowModality(Qt::WindowModal);
    resize(440, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = hbox(this);
    bar->layout()->setContentsMargins(8, 8, 12, 8);
    auto* done = new QLIconButton("xmark", QStringLiteral("Done"), QLIconSize::regular, false, QLButtonPhase::idle(), std::nullopt,
                                  [this] { accept(); }, bar);
    done->setObjectName(QStringLiteral("picker.done"));
    done->setToolTip(QStringLiteral("Done"));
    bar->layout()->addWidget(done);
    auto* title = new QLText(QStringLiteral("Model"), QLFont::headline(), QLText::Tone::primary, 1, bar);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bar->layout()->addWidget(title);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("picker.search"));
    search_->setPlaceholderText(QStringLiteral("Search models"));
    search_->setAccessibleName(QStringLiteral("Search models"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &ModelPickerSheet::setQuery);
    static_cast<QHBoxLayout*>(bar->layout())->addWidget(search_, 1);
    layout->addWidget(bar);

    // The rows take the keyboard; the sheet around them only scrolls.
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {QLForm::sidePadding, 4, QLForm::sidePadding, 16}, .spacing = 2});
    QScrollArea* scroll = scrolled.area;
    list_ = scrolled.column;
    layout->addWidget(scroll, 1);

    spinner_ = new QLSpinner(scroll, 24);
    spinner_->setObjectName(QStringLiteral("picker.loading"));

    closeTimer_ = new QTimer(this);
    closeTimer_->setSingleShot(true);
    closeTimer_->setInterval(closeDelayMs);
    connect(closeTimer_, &QTimer::timeout, this, &QDialog::accept);

    connect(&store_, &ModelStore::changed, this, &ModelPickerSheet::rebuild);
    rebuild();
}

ModelPickerSheet::~ModelPickerSheet() = default;

ProviderKeySheet* ModelPickerSheet::keySheet() const { return keySheet_; }
AddYourAISheet* ModelPickerSheet::addSheet() const { return addSheet_; }

void ModelPickerSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!store_.loaded()) refreshStore();
}

void ModelPickerSheet::refreshStore() { store_.refreshLater(); }

void ModelPickerSheet::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    if (search_->text() != query) search_->setText(query);
    rebuild();
}

void ModelPickerSheet::pick(const Row& row, const EngineChoice& engine) {
    store_.choose(engine, row.model);
    ++picked_;
    rebuild();
    closeTimer_->start();
}

void ModelPickerSheet::connectProvider(const ModelProviderRow& provider) {
    if (keySheet_) keySheet_->deleteLater();
    QPointer<ModelPickerSheet> self(this);
    keySheet_ = new ProviderKeySheet(api_, provider, [self] {
        if (self) self->refreshStore();
    }, this);
    keySheet_->setAttribute(Qt::WA_DeleteOnClose);
    keySheet_->open();
}

void ModelPickerSheet::addAI() {
    if (addSheet_) addSheet_->deleteLater();
    QPointer<ModelPickerSheet> self(this);
    addSheet_ = new AddYourAISheet(api_, store_, [self] {
        if (self) self->refreshStore();
    }, this);
    addSheet_->setAttribute(Qt::WA_DeleteOnClose);
    addSheet_->open();
}

void ModelPickerSheet::rebuild() {
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const bool browsing = query_.isEmpty();
    const QList<EngineChoice> engines = store_.catalog() ? store_.catalog()->engineList() : QList<EngineChoice>();

    if (const auto& error = store_.error()) {
        auto* text = new QLText(*error, QLFont::footnote(), QLText::Tone::secondary, 0);
        text->setObjectName(QStringLiteral("picker.error"));
        list_->addWidget(text);
    }

    QList<EngineChoice> notReady;
    for (const EngineChoice& engine : engines) {
        if (!engine.ready) {
            notReady.append(engine);
            continue;
        }
        const QList<Row> rows = ModelPickerSheet::rows(engine, query_, store_);
        if (!rows.isEmpty()) list_->addWidget(engineSection(engine, rows));
    }

    if (!notReady.isEmpty() && browsing) {
        list_->addWidget(pickerSectionHeader(QStringLiteral("Not ready")));
        for (const EngineChoice& engine : notReady) {
            auto* row = hbox();
            row->setObjectName(QStringLiteral("picker.notReady.") + engine.id);
            auto* logo = new LogoView(engine.logoKey(), 24, "puzzlepiece.extension", row);
            auto* dim = new QGraphicsOpacityEffect(logo);
            dim->setOpacity(0.5);
            logo->setGraphicsEffect(dim);
            row->layout()->addWidget(logo);
            auto* column = new QVBoxLayout;
            const QString title = engine.kind == QLatin1String("subscription") && engine.machine
                                      ? engine.productName() + QStringLiteral(", on ") + *engine.machine
                                      : engine.makerName();
            column->addWidget(new QLText(title, QLFont::body(), QLText::Tone::secondary, 1, row));
            column->addWidget(new QLText(engine.cannotRunWords(), QLFont::footnote(), QLText::Tone::tertiary, 0, row));
            static_cast<QHBoxLayout*>(row->layout())->addLayout(column, 1);
            row->setAccessibleName(title + QStringLiteral(", ") + engine.cannotRunWords());
            list_->addWidget(row);
        }
    }

    const bool nothingReady = noEngineReady(store_);
    const QList<ModelProviderRow> connectable = providersToConnect(store_, query_);
    if (!connectable.isEmpty() && !nothingReady) {
        list_->addWidget(pickerSectionHeader(QStringLiteral("Connect an AI")));
        for (const ModelProviderRow& provider : connectable) {
            auto* row = hbox();
            row->setObjectName(QStringLiteral("picker.provider.") + provider.id);
            row->layout()->addWidget(new LogoView(provider.id, 24, "puzzlepiece.extension", row));
            static_cast<QHBoxLayout*>(row->layout())->addWidget(new QLText(providerTitle(provider), QLFont::body(), QLText::Tone::primary, 1, row), 1);
            auto* connectButton = new QLButton(QStringLiteral("Connect"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, row);
            connectButton->setObjectName(QStringLiteral("picker.connect.") + provider.id);
            connect(connectButton, &QAbstractButton::clicked, this, [this, provider] { connectProvider(provider); });
            row->layout()->addWidget(connectButton);
            list_->addWidget(row);
        }
    }

    if (nothingReady && browsing) {
        auto* content = hbox();
        auto* plus = new QLabel(content);
        plus->setPixmap(Glyphs::pixmap("plus.circle", 22, Color::ink(), devicePixelRatioF()));
        content->layout()->addWidget(plus);
        auto* column = new QVBoxLayout;
        column->addWidget(new QLText(QStringLiteral("Connect an AI"), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 1, content));
        column->addWidget(new QLText(QStringLiteral("An API key, or a subscription you already pay for."), QLFont::footnote(),
                                     QLText::Tone::secondary, 0, content));
        static_cast<QHBoxLayout*>(content->layout())->addLayout(column, 1);
        auto* chevron = new QLabel(content);
        chevron->setPixmap(Glyphs::pixmap("chevron.right", 12, Color::tertiary(), devicePixelRatioF()));
        content->layout()->addWidget(chevron);
        auto* button = new QLRowButton(content);
        button->setObjectName(QStringLiteral("models.connect"));
        button->setAccessibleName(QStringLiteral("Connect an AI"));
        connect(button, &QAbstractButton::clicked, this, &ModelPickerSheet::addAI);
        list_->addSpacing(12);
        list_->addWidget(button);
    }

    if (const std::optional<ModelProviderRow> custom = customServerProvider(store_.providers()); custom && browsing) {
        auto* content = hbox();
        content->layout()->addWidget(new QLText(QStringLiteral("Advanced"), QLFont::subheadline(QFont::DemiBold), QLText::Tone::secondary, 1, content));
        auto* chevron = new QLabel(content);
        QPixmap glyph = Glyphs::pixmap("chevron.right", 10, Color::tertiary(), devicePixelRatioF());
        if (showAdvanced_) glyph = glyph.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
        chevron->setPixmap(glyph);
        content->layout()->addWidget(chevron);
        static_cast<QHBoxLayout*>(content->layout())->addStretch(1);
        auto* advanced = new QLRowButton(content);
        advanced->setObjectName(QStringLiteral("picker.advanced"));
        advanced->setAccessibleName(QStringLiteral("Advanced"));
        connect(advanced, &QAbstractButton::clicked, this, [this] {
            showAdvanced_ = !showAdvanced_;
            QTimer::singleShot(0, this, &ModelPickerSheet::rebuild);
        });
        list_->addSpacing(12);
        list_->addWidget(advanced);
        if (showAdvanced_) {
            auto* row = hbox();
            row->setObjectName(QStringLiteral("picker.customServer"));
            auto* rack = new QLabel(row);
            rack->setPixmap(Glyphs::pixmap("server.rack", 20, Color::ink(), devicePixelRatioF()));
            row->layout()->addWidget(rack);
            auto* column = new QVBoxLayout;
            column->addWidget(new QLText(QStringLiteral("Custom server"), QLFont::body(), QLText::Tone::primary, 1, row));
            column->addWidget(new QLText(QStringLiteral("Your own or another provider's server. Needs its address and, if it asks, a key."),
                                         QLFont::footnote(), QLText::Tone::secondary, 0, row));
            static_cast<QHBoxLayout*>(row->layout())->addLayout(column, 1);
            auto* connectButton = new QLButton(QStringLiteral("Connect"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, row);
            connectButton->setObjectName(QStringLiteral("picker.connect.") + custom->id);
            connect(connectButton, &QAbstractButton::clicked, this, [this, provider = *custom] { connectProvider(provider); });
            row->layout()->addWidget(connectButton);
            list_->addWidget(row);
        }
    }
    list_->addStretch(1);

    spinner_->setVisible(!store_.loaded());
    spinner_->move((spinner_->parentWidget()->width() - spinner_->width()) / 2, (spinner_->parentWidget()->height() - spinner_->height()) / 2);
    spinner_->raise();
}

QWidget* ModelPickerSheet::engineSection(const EngineChoice& engine, const QList<Row>& rows) {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("picker.engine.") + engine.id);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(2);

    auto* header = hbox(section);
    header->layout()->addWidget(new LogoView(engine.logoKey(), 22, "puzzlepiece.extension", header));
    auto* titles = new QVBoxLayout;
    const std::optional<QString> subscription = engine.subscriptionLine();
    auto* title = new QLText(subscription ? *subscription : engine.makerName(), QLFont::headline(), QLText::Tone::primary, 1, header);
    title->setAccessibleName(title->text());
    titles->addWidget(title);
    if (!subscription && (engine.kind == QLatin1String("subscription") || engine.machine))
        titles->addWidget(new QLText(engine.machine ? *engine.machine : QStringLiteral("Subscription"), QLFont::footnote(),
                                     QLText::Tone::secondary, 1, header));
    static_cast<QHBoxLayout*>(header->layout())->addLayout(titles, 1);
    column->addWidget(header);

    for (const Group& group : groups(rows)) {
        if (group.family) {
            auto* family = new QLText(*group.family, QLFont::footnote(QFont::DemiBold), QLText::Tone::secondary, 1, section);
            family->setObjectName(QStringLiteral("picker.family"));
            family->setContentsMargins(30, 6, 0, 0);
            column->addWidget(family);
        }
        for (const Row& row : group.rows) column->addWidget(modelRow(row, engine));
    }
    return section;
}

QWidget* ModelPickerSheet::modelRow(const Row& row, const EngineChoice& engine) {
    const bool inUse = isInUse(store_, row, engine.id);
    auto* content = hbox();
    content->layout()->setContentsMargins(30, 4, 0, 4);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* nameLine = new QHBoxLayout;
    nameLine->addWidget(new QLText(row.name, QLFont::body(inUse ? QFont::DemiBold : QFont::Normal), QLText::Tone::primary, 1, content));
    if (row.isNew) {
        auto* badge = new QLabel(QStringLiteral("New"), content);
        badge->setObjectName(QStringLiteral("picker.new"));
        badge->setFont(QLFont::caption2(QFont::Bold));
        badge->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 7px; padding: 0 5px; }")
                                 .arg(Color::separator().name(QColor::HexArgb)));
        nameLine->addWidget(badge);
    }
    nameLine->addStretch(1);
    column->addLayout(nameLine);
    if (row.tier && !row.tier->isEmpty())
        column->addWidget(new QLText(capitalizedWords(*row.tier), QLFont::footnote(), QLText::Tone::secondary, 1, content));
    static_cast<QHBoxLayout*>(content->layout())->addLayout(column, 1);
    if (inUse) {
        auto* check = new QLabel(content);
        check->setObjectName(QStringLiteral("picker.inUse"));
        check->setAccessibleName(QStringLiteral("In use"));
        check->setPixmap(Glyphs::pixmap("checkmark", 14, Color::ink(), devicePixelRatioF()));
        content->layout()->addWidget(check);
    }
    auto* button = new QLRowButton(content);
    button->setObjectName(QStringLiteral("picker.model.%1.%2").arg(engine.id, row.id));
    button->setAccessibleName(inUse ? row.name + QStringLiteral(", In use") : row.name);
    connect(button, &QAbstractButton::clicked, this, [this, row, engine] { pick(row, engine); });
    return button;
}

#include "moc_ModelPickerSheet.cpp"
