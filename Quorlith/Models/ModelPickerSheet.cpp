/*
 * Lists the engines and models of a store in a searchable dialog, turns a click into the store's
 * selection and opens further sheets to connect a provider. A change in the store, the query or
 * the Advanced switch runs rebuild, which describes the wanted rows afresh as keyed entries and
 * lets the kept widgets be made or updated to match. The static functions work out what to list
 * from their arguments and keep no state. Clicks travel the other way, through callbacks from a
 * row to its section and on to the sheet, which acts on the store and rebuilds.
 */
#include "Quorlith/Models/ModelPickerSheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/KitAccessibility.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/ProviderKeySheet.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A provider in one of these states counts as connected: providersToConnect skips it and
// customServerProvider does not return it. A connected state missing here could bring the provider
// back with a Connect button.
const QStringList pickerConnectedStates = {QStringLiteral("connected"), QStringLiteral("local"), QStringLiteral("built_in"),
                                     QStringLiteral("signed_in"), QStringLiteral("subscription")};
// The one provider that gets its own row under Advanced. providersToConnect leaves it out by this
// id, so it is not listed twice.
const QString customServerId = QStringLiteral("openai-compatible");

// One unbroken piece of text is looked for, whatever its case: "min" finds "Mini", but "mini fast"
// does not find "Fast Mini". An empty query matches everything.
bool matches(const QString& text, const QString& query) { return text.contains(query, Qt::CaseInsensitive); }

// Lowers the whole text, then raises the first character after each space: "MOST CAPABLE" gives
// "Most Capable". Only white space starts a word, so "two-part" gives "Two-part". providerTitle
// compares against exactly this form, so a change here also changes which titles it picks.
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

// A text with room around it (a text draws over its whole rectangle, so the room is its holder's).
QWidget* withRoom(QWidget* text, const QMargins& room) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(room);
    column->setSpacing(0);
    // The holder becomes the text's parent, so the caller looks after the returned widget alone
    // and the text goes with it.
    text->setParent(holder);
    column->addWidget(text);
    return holder;
}

QWidget* pickerSectionHeader(const QString& text) {
    auto* header = new QLText(text, QLFont::headline(), QLText::Tone::primary, 1);
    header->setObjectName(QStringLiteral("picker.header"));
    KitAccessibility::markHeading(header);
    return withRoom(header, QMargins(0, 14, 0, 4));
}

// Callers cast layout() back to QHBoxLayout where they need a stretch or a nested layout, which
// the QLayout interface does not offer. The kind of layout made here must therefore stay as it is.
QWidget* hbox(QWidget* parent = nullptr) {
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}

// "New" beside a model's name: caption 2 bold inside a thin capsule outline in the separator colour,
// both read as it paints, so they follow a change of appearance.
class NewBadge final : public QWidget {
public:
    explicit NewBadge(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("picker.new"));
        setAccessibleName(QStringLiteral("New"));
        setFont(QLFont::caption2(QFont::Bold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override {
        // The extra 12 leaves 6 on each side of the word and the extra 2 leaves 1 above and below:
        // a word 22 wide and 13 high gives 34 by 15. With the fixed size policy this hint is the
        // size the badge gets in a layout.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QStringLiteral("New")) + 12, metrics.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is 1 wide and drawn centred on its path, so half a point of inset keeps it
        // whole inside the widget. Without it the outer half would be cut off at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Color::separator(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(Color::primary());
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("New"));
    }
};

// A symbol in a colour read from the appearance in force, taken again on a switch of appearance.
QLGlyph* toneGlyph(SymbolName symbol, qreal size, std::function<QColor()> colour, QWidget* parent) {
    auto* glyph = new QLGlyph(symbol, size, false, parent);
    // The colour is read here before the function is moved into the watch below; after that move
    // the local one may no longer be callable.
    glyph->setColor(colour());
    new AppearanceWatch(glyph, [glyph, colour = std::move(colour)] { glyph->setColor(colour()); });
    return glyph;
}

// A model of one engine: its name (semibold while in use), "New", the tier and the check of the model
// in use, in a row button. Kept while the model stays listed; what it runs is read at the click.
class ModelRowContent final : public QWidget {
public:
    explicit ModelRowContent(QWidget* parent = nullptr) : QWidget(parent) {
        auto* line = new QHBoxLayout(this);
        // The 30 on the left lines the models up under their engine's title, whose logo takes 22
        // and the gap after it 8.
        line->setContentsMargins(30, 4, 0, 4);
        line->setSpacing(8);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        nameLine_ = new QHBoxLayout;
        name_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, this);
        nameLine_->addWidget(name_);
        nameLine_->addStretch(1);
        column->addLayout(nameLine_);
        tier_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, this);
        tier_->setObjectName(QStringLiteral("picker.tier"));
        column->addWidget(tier_);
        line->addLayout(column, 1);
        line_ = line;
    }

    // Serves new and kept rows alike, so it compares the wanted state with what the row already
    // shows. The badge and the check are made only when missing and removed only when present;
    // calling it again with the same values adds nothing and starts no motion.
    void set(const ModelPickerSheet::Row& row, const EngineChoice& engine, bool inUse) {
        row_ = row;
        engine_ = engine;
        name_->setText(row.name);
        name_->setTextFont(QLFont::body(inUse ? QFont::DemiBold : QFont::Normal));
        if (row.isNew && !badge_) {
            badge_ = new NewBadge(this);
            // Position 1 is between the name and the stretch, so the badge stays beside the name
            // instead of moving to the far end of the line.
            nameLine_->insertWidget(1, badge_, 0, Qt::AlignVCenter);
        } else if (!row.isNew && badge_) {
            delete badge_;
            badge_ = nullptr;
        }
        // A tier that is present but empty counts as none, which avoids a blank line under the
        // name.
        const bool hasTier = row.tier && !row.tier->isEmpty();
        tier_->setVisible(hasTier);
        tier_->setText(hasTier ? capitalizedWords(*row.tier) : QString());
        if (inUse && !check_) {
            // In the ink of the appearance in force (QLGlyph's own colour).
            check_ = new QLGlyph("checkmark", 14, false, this);
            check_->setObjectName(QStringLiteral("picker.inUse"));
            check_->setAccessibleName(QStringLiteral("In use"));
            line_->addWidget(check_);
            // The row may already be on screen, where a new child stays hidden until it is shown.
            // The arrival then has a visible widget to move.
            check_->show();
            // The mark of the model now in use comes in from half its size as it fades in, on the pick's
            // spring (the 0.18 s curve under reduced motion).
            QLTransition::arrive(check_, QLTransition::Far{.scale = 0.5}, ModelPickerSheet::pickMotion(), nullptr);
        } else if (!inUse && check_) {
            // The mark leaves the way it came, towards half its size as it fades.
            const QPointer<QWidget> mark = std::exchange(check_, nullptr);
            // The member is already null while the old mark fades, so picking this model again
            // meanwhile makes a new mark instead of reviving the one on its way out. The guarded
            // pointer covers a row destroyed before the motion ends, which takes the mark with it.
            QLTransition::leave(mark, QLTransition::Far{.scale = 0.5}, ModelPickerSheet::pickMotion(), nullptr, [mark] {
                if (mark) mark->deleteLater();
            });
        }
    }

    [[nodiscard]] const ModelPickerSheet::Row& row() const { return row_; }
    [[nodiscard]] const EngineChoice& engine() const { return engine_; }

private:
    ModelPickerSheet::Row row_;
    EngineChoice engine_;
    QHBoxLayout* line_;
    QHBoxLayout* nameLine_;
    QLText* name_;
    QLText* tier_;
    QWidget* badge_ = nullptr;
    QWidget* check_ = nullptr;
};

// A ready engine: its logo and maker (or the subscription's line), the machine or "Subscription"
// under it, then its models, under family headers when it spans several families.
class EngineSection final : public QWidget {
public:
    // Builds only the frame: the titles are empty and there are no models until set is called. The
    // logo is taken from the engine here, once, while set renews the texts and the models.
    EngineSection(const EngineChoice& engine, std::function<void(const ModelPickerSheet::Row&, const EngineChoice&)> pick,
                  QWidget* parent = nullptr)
        : QWidget(parent), pick_(std::move(pick)) {
        setObjectName(QStringLiteral("picker.engine.") + engine.id);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 12, 0, 0);
        column->setSpacing(2);
        auto* header = hbox(this);
        header->layout()->addWidget(new LogoView(engine.logoKey(), 22, "puzzlepiece.extension", header));
        auto* titles = new QVBoxLayout;
        title_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, header);
        title_->setObjectName(QStringLiteral("picker.engine.title"));
        KitAccessibility::markHeading(title_);
        titles->addWidget(title_);
        second_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, header);
        titles->addWidget(second_);
        static_cast<QHBoxLayout*>(header->layout())->addLayout(titles, 1);
        column->addWidget(header);
        // The models are made as they come near the view: an engine can list hundreds.
        rows_ = new VirtualColumn({.spacing = 2, .estimatedHeight = 44}, this);
        rows_->setObjectName(QStringLiteral("picker.models.") + engine.id);
        // Models the search brings or takes come down from the top edge as they fade in, and go back
        // up as they fade out.
        rows_->setFilterMotion(true);
        rows_->setArrival([](QWidget* row) {
            QLTransition::arrive(row, QLTransition::Far{.edge = Qt::TopEdge}, ModelPickerSheet::pickMotion(), nullptr);
        });
        // The column's callback is handed on to the motion, not called here, so the column hears
        // that the row is finished with from the motion itself.
        rows_->setLeave([](QWidget* row, std::function<void()> done) {
            QLTransition::leave(row, QLTransition::Far{.edge = Qt::TopEdge}, ModelPickerSheet::pickMotion(), nullptr, std::move(done));
        });
        column->addWidget(rows_);
    }

    // `rows` are all the engine's models, `matched` those the search finds: every model keeps its row,
    // the ones the search leaves out hidden, so typing never makes a row again.
    void set(const EngineChoice& engine, const QList<ModelPickerSheet::Row>& rows, const QList<ModelPickerSheet::Row>& matched,
             const ModelStore& store) {
        // A subscription line, if the engine has one, becomes the title and the second line is
        // hidden. Otherwise the maker is the title, and under it stands the machine, or
        // "Subscription" for an engine of that kind without one. An engine with neither shows the
        // title alone.
        const std::optional<QString> subscription = engine.subscriptionLine();
        title_->setText(subscription ? *subscription : engine.makerName());
        title_->setAccessibleName(title_->text());
        const bool second = !subscription && (engine.kind == QLatin1String("subscription") || engine.machine);
        second_->setVisible(second);
        second_->setText(second ? (engine.machine ? *engine.machine : QStringLiteral("Subscription")) : QString());

        // The family headers and the models, as one keyed column.
        struct Line {
            QString key;
            std::optional<QString> family;  // a header
            ModelPickerSheet::Row row;
        };
        // What the search finds comes first, grouped as it would be alone; the rest follows, hidden.
        QList<Line> lines;
        // The first set holds the keys the search leaves visible, the second those already placed
        // in the list. A key is placed once, so the second pass over all models skips what the
        // first has put in.
        QSet<QString> shown;
        QSet<QString> added;
        const auto addGroups = [&lines, &shown, &added](const QList<ModelPickerSheet::Row>& some, bool showing) {
            // Take models a and b of family F and c of family G, and a search that finds only b.
            // The first pass adds just model:b, because one family alone gets no header. The
            // second adds family:F, model:a, family:G and model:c, all of them hidden. With an
            // empty search the first pass places everything and the second adds nothing.
            for (const ModelPickerSheet::Group& group : ModelPickerSheet::groups(some)) {
                const auto add = [&lines, &shown, &added, showing](Line line) {
                    if (added.contains(line.key)) return;
                    added.insert(line.key);
                    if (showing) shown.insert(line.key);
                    lines.append(std::move(line));
                };
                if (group.family) add({QStringLiteral("family:") + *group.family, group.family, {}});
                for (const ModelPickerSheet::Row& row : group.rows) add({QStringLiteral("model:") + row.id, std::nullopt, row});
            }
        };
        // The found models must go first. A key is marked as shown only at the moment it is added,
        // so with the passes swapped every line would already be placed and the found ones would
        // end up hidden.
        addGroups(matched, true);
        addGroups(rows, false);
        rows_->setAccessibleName(title_->text());
        // The rows the search leaves out are hidden first, so none is made only to be hidden.
        QSet<QString> hidden;
        for (const Line& line : std::as_const(lines))
            if (!shown.contains(line.key)) hidden.insert(line.key);
        rows_->setHiddenKeys(hidden);
        // Made rows are made later too (as the view comes to them): what the makers need is captured
        // by value, the store (the sheet's, which outlives the section) by its address.
        const ModelStore* models = &store;
        // The functions passed here give a line's key, its spoken name, its widget and the update
        // of a kept widget. The spoken name is worked out from the line and not from a widget, so
        // it does not depend on the row having been made. It uses the same words as present, and
        // the two should be changed together.
        rows_->setItems<QWidget>(
            lines, [](const Line& line) { return line.key; },
            [models, engine](const Line& line) {
                if (line.family) return *line.family;
                return ModelPickerSheet::isInUse(*models, line.row, engine.id) ? line.row.name + QStringLiteral(", In use") : line.row.name;
            },
            [this, engine, models](const Line& line) -> QWidget* {
                if (line.family) {
                    auto* family = new QLText(*line.family, QLFont::footnote(QFont::DemiBold), QLText::Tone::secondary, 1);
                    family->setObjectName(QStringLiteral("picker.family"));
                    // Under the engine's title like its models, with a little space above.
                    return withRoom(family, QMargins(30, 6, 0, 0));
                }
                auto* content = new ModelRowContent;
                auto* button = new QLRowButton(content);
                button->setObjectName(QStringLiteral("picker.model.%1.%2").arg(engine.id, line.row.id));
                // The click asks the content for its row and engine because set replaces them on
                // every update. A captured line would stay as it was when the button was made.
                connect(button, &QAbstractButton::clicked, this, [this, content] {
                    if (pick_) pick_(content->row(), content->engine());
                });
                present(button, line.row, engine, *models);
                return button;
            },
            [engine, models](QWidget* widget, const Line& line) {
                // A header needs no update: its family name is part of its key, so another name is
                // another row. The cast is sound because a line without a family is made as a
                // QLRowButton above, and the key prefixes keep the two kinds apart.
                if (!line.family) present(static_cast<QLRowButton*>(widget), line.row, engine, *models);
            });
    }

private:
    // Used both when a row is made and when it is updated. Whether the model is in use is asked
    // once and passed to the weight, the check and the spoken name, so these cannot disagree.
    static void present(QLRowButton* button, const ModelPickerSheet::Row& row, const EngineChoice& engine, const ModelStore& store) {
        const bool inUse = ModelPickerSheet::isInUse(store, row, engine.id);
        static_cast<ModelRowContent*>(button->content())->set(row, engine, inUse);
        button->setAccessibleName(inUse ? row.name + QStringLiteral(", In use") : row.name);
    }

    std::function<void(const ModelPickerSheet::Row&, const EngineChoice&)> pick_;
    QLText* title_;
    QLText* second_;
    VirtualColumn* rows_;
};

// An engine that cannot run, and why.
class NotReadyRow final : public QWidget {
public:
    explicit NotReadyRow(const EngineChoice& engine, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("picker.notReady.") + engine.id);
        // Read as one element: the engine and why it cannot run, in one name.
        KitAccessibility::markWhole(this);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* logo = new LogoView(engine.logoKey(), 24, "puzzlepiece.extension", this);
        auto* dim = new QGraphicsOpacityEffect(logo);
        dim->setOpacity(0.5);
        logo->setGraphicsEffect(dim);
        line->addWidget(logo);
        auto* column = new QVBoxLayout;
        // Both texts start empty and are filled by the call to set that ends the constructor, so a
        // new row and a refreshed one take their words from the same place.
        title_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, this);
        why_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::tertiary, 0, this);
        column->addWidget(title_);
        column->addWidget(why_);
        line->addLayout(column, 1);
        set(engine);
    }

    void set(const EngineChoice& engine) {
        // A subscription tied to a machine is named by product and place: product "Alpha" on
        // machine "desk" reads "Alpha, on desk". Every other engine goes by its maker, including a
        // subscription without a machine, so the machine is read only when there is one.
        const QString title = engine.kind == QLatin1String("subscription") && engine.machine
                                  ? engine.productName() + QStringLiteral(", on ") + *engine.machine
                                  : engine.makerName();
        title_->setText(title);
        why_->setText(engine.cannotRunWords());
        setAccessibleName(title + QStringLiteral(", ") + engine.cannotRunWords());
    }

private:
    QLText* title_;
    QLText* why_;
};

// A provider that could still be connected (or the custom server, with its own words), with "Connect".
class ProviderRow final : public QWidget {
public:
    // Makes the title and the button but leaves them out of the line, since the callers arrange
    // them differently: an ordinary provider puts its title straight in the line, the custom
    // server puts it in a column above an explanation. Both are children of the row from the
    // start, so they are owned even before they are placed.
    ProviderRow(const ModelProviderRow& provider, std::function<void(const ModelProviderRow&)> connectIt, QWidget* parent = nullptr)
        : QWidget(parent), provider_(provider) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        lead_ = line;
        title_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, this);
        connect_ = new QLButton(QStringLiteral("Connect"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, this);
        connect_->setObjectName(QStringLiteral("picker.connect.") + provider.id);
        // The click hands over the stored provider, not the constructor's argument. setProvider
        // renews it on each rebuild, so a kept row opens the key sheet with the latest data.
        QObject::connect(connect_, &QAbstractButton::clicked, this, [this, connectIt = std::move(connectIt)] {
            if (connectIt) connectIt(provider_);
        });
    }

    void setProvider(const ModelProviderRow& provider) { provider_ = provider; }
    [[nodiscard]] QHBoxLayout* line() const { return lead_; }
    [[nodiscard]] QLText* title() const { return title_; }
    [[nodiscard]] QAbstractButton* connectButton() const { return connect_; }

private:
    ModelProviderRow provider_;
    QHBoxLayout* lead_;
    QLText* title_;
    QAbstractButton* connect_;
};

// A row button with 12 points of air above it.
QWidget* withAirAbove(QWidget* row) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    row->setParent(holder);
    column->addWidget(row);
    // The row list knows only the holder, so focus given to it has to pass on to the button
    // inside.
    holder->setFocusProxy(row);
    return holder;
}

}  // namespace

// The model's own id serves as both the row's id and its model, and the store supplies the name to
// show. Family, tier and the "new" mark come from the first entry of the engine's model info with
// that id. A model without an entry is still listed, with no family or tier and not marked as new.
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

// Keeps the order modelIDs gives. Both the shown name and the id are searched, so a piece of the
// id finds a model whose name does not contain it. rebuild calls this with an empty query for the
// full list and again with the typed one for the matches.
QList<ModelPickerSheet::Row> ModelPickerSheet::rows(const EngineChoice& engine, const QString& query, const ModelStore& store) {
    QList<Row> list;
    for (const QString& id : ModelStore::modelIDs(engine.provider, engine.models)) {
        Row row = makeRow(id, engine, store);
        if (query.isEmpty() || matches(row.name, query) || matches(row.id, query)) list.append(std::move(row));
    }
    return list;
}

// Families follow the order in which they first appear, and rows keep their order inside each.
// Rows x of F, y of none, z of G and w of F give F with x and w, G with z, then an unnamed group
// with y. With fewer than two families everything goes into one unnamed group, so a lone family
// gets no header. An empty list gives one empty group.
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
    // Engine and model must both agree, because two engines may offer a model with the same id and
    // only one of them is in use. A selection that names no model marks no row.
    const auto& selection = store.selection();
    return selection && selection->engineId == engineId && selection->model && selection->model == row.model;
}

// Returns, in the store's order, the providers that could still be connected. The connected and
// the coming ones are left out, as are the custom server and those without fields to fill in.
QList<ModelProviderRow> ModelPickerSheet::providersToConnect(const ModelStore& store, const QString& query) {
    QStringList behindEngines;
    // A provider that already has an engine in the catalog is left out even if that engine is not
    // ready, since it is then listed as an engine. Without a catalog this list stays empty and
    // rules nothing out.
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

// Gives nothing once the custom server is connected or if the store does not list it. rebuild then
// leaves out the Advanced row as well, since it has nothing else to open.
std::optional<ModelProviderRow> ModelPickerSheet::customServerProvider(const QList<ModelProviderRow>& providers) {
    for (const ModelProviderRow& provider : providers)
        if (provider.id == customServerId && !pickerConnectedStates.contains(provider.state)) return provider;
    return std::nullopt;
}

// True makes rebuild offer one invitation to connect in place of the list of providers. Before the
// store has loaded the answer is false, so the invitation does not appear while the data is still
// awaited. A loaded store without a catalog, or with an empty one, counts as having nothing ready,
// unless isHouse holds.
bool ModelPickerSheet::noEngineReady(const ModelStore& store) {
    if (!store.loaded() || store.isHouse()) return false;
    if (!store.catalog()) return true;
    for (const EngineChoice& engine : store.catalog()->engineList())
        if (engine.ready) return false;
    return true;
}

// The maker's display name is used unless it is merely the id with capitals. For the id "acme", a
// display name of "Acme" says nothing new, so the provider's own name is taken and cleaned
// instead; "ACME Labs" would be used as it is.
QString ModelPickerSheet::providerTitle(const ModelProviderRow& provider) {
    const QString maker = makerDisplayName(provider.id);
    if (maker != capitalizedWords(provider.id)) return maker;
    return ModelStore::cleanModelName(provider.name);
}

// The sheet works on the caller's store by reference, and the engine sections keep its address for
// rows made later, so the store must outlive the sheet.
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
    // Typing and a call from code both end up in setQuery, which is built to be entered again from
    // this signal.
    connect(search_, &QLineEdit::textChanged, this, &ModelPickerSheet::setQuery);
    static_cast<QHBoxLayout*>(bar->layout())->addWidget(search_, 1);
    layout->addWidget(bar);

    // The rows take the keyboard; the sheet around them only scrolls.
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {QLForm::sidePadding, 4, QLForm::sidePadding, 16}, .spacing = 2});
    QScrollArea* scroll = scrolled.area;
    rows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 2}, scrolled.content);
    rows_->setObjectName(QStringLiteral("picker.rows"));
    // Opening and closing Advanced runs on its own spring: the custom server's row fades in and out on
    // it. Everything else comes and goes with the store's answers, as it is.
    const auto isCustom = [](const QWidget* row) { return row->objectName() == QLatin1String("picker.customServer"); };
    // The custom server's row is recognised by the object name its maker in rebuild gives it.
    // Changing the name in one place only would make the row come and go without its fade.
    rows_->setArrival([isCustom](QWidget* row) {
        if (isCustom(row)) QLTransition::arrive(row, QLTransition::Far{}, advancedMotion(), nullptr);
    });
    // Both branches see to it that the list's callback is used: the fade takes it along, and a row
    // without a motion calls it at once so that it is not held back.
    rows_->setLeave([isCustom](QWidget* row, std::function<void()> done) {
        if (isCustom(row))
            QLTransition::leave(row, QLTransition::Far{}, advancedMotion(), nullptr, std::move(done));
        else
            done();
    });
    scrolled.column->addWidget(rows_);
    scrolled.column->addStretch(1);
    layout->addWidget(scroll, 1);

    spinner_ = new QLSpinner(scroll, 24);
    spinner_->setObjectName(QStringLiteral("picker.loading"));
    // The spinner floats over the scroll area as its child, outside any layout, so nothing moves
    // it when the area changes size. Watching the area's events lets the sheet centre it again.
    scroll->installEventFilter(this);

    closeTimer_ = new QTimer(this);
    closeTimer_->setSingleShot(true);
    closeTimer_->setInterval(closeDelayMs);
    connect(closeTimer_, &QTimer::timeout, this, &QDialog::accept);

    // Comes last because rebuild uses the rows and the spinner, which have to exist by then. The
    // direct call fills the sheet with what the store holds now, and the signal brings it up to
    // date afterwards.
    connect(&store_, &ModelStore::changed, this, &ModelPickerSheet::rebuild);
    rebuild();
}

ModelPickerSheet::~ModelPickerSheet() = default;

ProviderKeySheet* ModelPickerSheet::keySheet() const { return keySheet_; }
AddYourAISheet* ModelPickerSheet::addSheet() const { return addSheet_; }

void ModelPickerSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A store that has already loaded is shown as it is, without another request; otherwise the
    // spinner stays until the answer comes.
    if (!store_.loaded()) refreshStore();
}

// Shared by the first showing and by the callbacks of both connecting sheets. Nothing is rebuilt
// here: the list follows when the store signals a change.
void ModelPickerSheet::refreshStore() { store_.refreshLater(); }

void ModelPickerSheet::setQuery(const QString& query) {
    if (query_ == query) return;
    // The query is stored before the field is written because setText emits textChanged and enters
    // this method again. That second call finds the two equal and returns, so setting "abc" from
    // code rebuilds once.
    query_ = query;
    if (search_->text() != query) search_->setText(query);
    rebuild();
}

// Shared by the check of the model in use and by the models a search brings or takes, so both move
// at one pace.
QLMotion::Animation ModelPickerSheet::pickMotion() { return QLMotion::spring(0.2, 0.85); }
QLMotion::Animation ModelPickerSheet::advancedMotion() { return QLMotion::spring(0.25, 1.0); }

void ModelPickerSheet::pick(const Row& row, const EngineChoice& engine) {
    // The store is told first because the rebuild below asks it which model is in use. If the
    // store's own signal has already caused a rebuild, the second one does no harm: a row that
    // already shows its check makes no other.
    store_.choose(engine, row.model);
    ++picked_;
    rebuild();
    // The sheet stays open for closeDelayMs, so the check can be seen to move before it closes.
    // Starting the running single-shot timer again restarts it, so a second pick within that time
    // gets the full delay.
    closeTimer_->start();
}

// An earlier key sheet is put up for deletion first, so pressing Connect again does not pile up
// sheets. Deletion is deferred, which lets that sheet finish handling any event it is still in.
void ModelPickerSheet::connectProvider(const ModelProviderRow& provider) {
    if (keySheet_) keySheet_->deleteLater();
    QPointer<ModelPickerSheet> self(this);
    // The callback holds a guarded pointer because it belongs to another object and could be
    // called while this sheet is going away. It then does nothing.
    keySheet_ = new ProviderKeySheet(api_, provider, [self] {
        if (self) self->refreshStore();
    }, this);
    keySheet_->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*keySheet_);
}

// Follows the same pattern as connectProvider, replacing an older sheet and guarding the callback.
// This one is also given the store, and no provider, since none has been chosen yet.
void ModelPickerSheet::addAI() {
    if (addSheet_) addSheet_->deleteLater();
    QPointer<ModelPickerSheet> self(this);
    addSheet_ = new AddYourAISheet(api_, store_, [self] {
        if (self) self->refreshStore();
    }, this);
    addSheet_->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*addSheet_);
}

// Collects the entries first, then hands them to the row list, and sets their visibility last. The
// order of the appends is the order on screen: error, ready engines, engines not ready, providers
// or the invitation, and Advanced with the custom server.
void ModelPickerSheet::rebuild() {
    // Everything the sheet lists, top to bottom, as kept rows: a refresh (the store's answer, a new
    // query, a pick) updates the rows that stay, so the row with the keyboard keeps it.
    // Every row stays while only the search changes: what it leaves out is hidden, never taken away,
    // so typing keeps the rows, the keyboard in them and the scroll.
    struct Entry {
        // The key ties an entry to its widget across rebuilds and has to be unique in the whole
        // list. Prefixes see to that: an engine and a provider that share the id x become
        // "engine:x" and "provider:x".
        QString key;
        // Makes the widget for a key that has none yet. A maker returns it already filled, calling
        // the entry's update itself where the two share their work.
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> update;
        bool shown = true;
    };
    QList<Entry> entries;
    const bool browsing = query_.isEmpty();
    const QList<EngineChoice> engines = store_.catalog() ? store_.catalog()->engineList() : QList<EngineChoice>();

    if (const auto& error = store_.error()) {
        const QString words = *error;
        entries.append({QStringLiteral("error"),
                        [words] {
                            auto* text = new QLText(words, QLFont::footnote(), QLText::Tone::secondary, 0);
                            text->setObjectName(QStringLiteral("picker.error"));
                            return text;
                        },
                        [words](QWidget* row) { static_cast<QLText*>(row)->setText(words); }});
    }

    QList<EngineChoice> notReady;
    // Ready engines get their sections in catalog order, while the others are set aside to be
    // listed together under one header further down.
    for (const EngineChoice& engine : engines) {
        if (!engine.ready) {
            notReady.append(engine);
            continue;
        }
        const QList<Row> rows = ModelPickerSheet::rows(engine, QString(), store_);
        // A ready engine without models gets no section, since a title with nothing to pick under
        // it would be of no use.
        if (rows.isEmpty()) continue;
        // An engine in which the search finds nothing still gets its entry, only not shown. Its
        // section and the models already made in it are there again when the query is cleared.
        const QList<Row> matched = browsing ? rows : ModelPickerSheet::rows(engine, query_, store_);
        auto update = [this, engine, rows, matched](QWidget* row) { static_cast<EngineSection*>(row)->set(engine, rows, matched, store_); };
        entries.append({QStringLiteral("engine:") + engine.id,
                        [this, engine, update] {
                            // Made in the sheet's column: its models find the scroll area they are made
                            // for at once, so only those near the view are made.
                            auto* section = new EngineSection(
                                engine, [this](const Row& row, const EngineChoice& choice) { pick(row, choice); }, rows_);
                            update(section);
                            return section;
                        },
                        update, !matched.isEmpty()});
    }

    auto header = [&entries](const QString& key, const QString& text, bool shown) {
        // A header's text is fixed for its key, so there is nothing to update; only its visibility
        // changes between rebuilds.
        entries.append({key, [text]() -> QWidget* { return pickerSectionHeader(text); }, [](QWidget*) {}, shown});
    };
    if (!notReady.isEmpty()) {
        // The search covers models and providers that can be connected, not engines that cannot
        // run, so this header and its rows show only while the query is empty.
        header(QStringLiteral("notReadyHeader"), QStringLiteral("Not ready"), browsing);
        for (const EngineChoice& engine : notReady)
            entries.append({QStringLiteral("notReady:") + engine.id, [engine]() -> QWidget* { return new NotReadyRow(engine); },
                            [engine](QWidget* row) { static_cast<NotReadyRow*>(row)->set(engine); }, browsing});
    }

    const bool nothingReady = noEngineReady(store_);
    // The providers are asked for twice: without the query for the rows to keep, with it for those
    // to show. If eight can be connected and the query finds two, eight rows exist and two are
    // visible. The header shows as long as at least one is found.
    const QList<ModelProviderRow> connectable = providersToConnect(store_, QString());
    QSet<QString> connectableFound;
    for (const ModelProviderRow& provider : providersToConnect(store_, query_)) connectableFound.insert(provider.id);
    // With no engine ready this list gives way to the single invitation further down, so the two
    // ways of connecting are never offered together.
    if (!connectable.isEmpty() && !nothingReady) {
        header(QStringLiteral("connectHeader"), QStringLiteral("Connect an AI"), !connectableFound.isEmpty());
        for (const ModelProviderRow& provider : connectable) {
            auto update = [provider](QWidget* row) {
                auto* providerRow = static_cast<ProviderRow*>(row);
                // The provider is renewed along with the title, so the button of a kept row acts
                // on the same data the row shows.
                providerRow->setProvider(provider);
                providerRow->title()->setText(providerTitle(provider));
            };
            entries.append({QStringLiteral("provider:") + provider.id,
                            [this, provider, update]() -> QWidget* {
                                auto* row = new ProviderRow(provider, [this](const ModelProviderRow& chosen) { connectProvider(chosen); });
                                row->setObjectName(QStringLiteral("picker.provider.") + provider.id);
                                row->line()->addWidget(new LogoView(provider.id, 24, "puzzlepiece.extension", row));
                                // Logo, title and button stand centred on one line.
                                row->line()->addWidget(row->title(), 1, Qt::AlignVCenter);
                                row->line()->addWidget(row->connectButton());
                                update(row);
                                return row;
                            },
                            update, connectableFound.contains(provider.id)});
        }
    }

    if (nothingReady) {
        entries.append({QStringLiteral("addAI"),
                        [this]() -> QWidget* {
                            auto* content = hbox();
                            // The symbol at the title style's size, in the ink of the appearance in force.
                            auto* plus = new QLGlyph("plus.circle", QLFont::title().pixelSize(), false, content);
                            plus->setObjectName(QStringLiteral("picker.addAI.plus"));
                            content->layout()->addWidget(plus);
                            auto* column = new QVBoxLayout;
                            column->addWidget(new QLText(QStringLiteral("Connect an AI"), QLFont::body(QFont::DemiBold),
                                                         QLText::Tone::primary, 1, content));
                            column->addWidget(new QLText(QStringLiteral("An API key, or a subscription you already pay for."),
                                                         QLFont::footnote(), QLText::Tone::secondary, 0, content));
                            static_cast<QHBoxLayout*>(content->layout())->addLayout(column, 1);
                            QLGlyph* chevron = toneGlyph("chevron.right", QLFont::footnote().pixelSize(), [] { return Color::tertiary(); }, content);
                            chevron->setObjectName(QStringLiteral("picker.addAI.chevron"));
                            content->layout()->addWidget(chevron);
                            auto* button = new QLRowButton(content);
                            button->setObjectName(QStringLiteral("models.connect"));
                            button->setAccessibleName(QStringLiteral("Connect an AI"));
                            // Opens the general sheet and not a key sheet, because at this point
                            // no particular provider has been picked.
                            connect(button, &QAbstractButton::clicked, this, &ModelPickerSheet::addAI);
                            return withAirAbove(button);
                        },
                        [](QWidget*) {}, browsing});
    }

    if (const std::optional<ModelProviderRow> custom = customServerProvider(store_.providers())) {
        auto turn = [this](QWidget* row) {
            // The chevron is looked up by name because the kept row is the holder with air above
            // it, not the button or its content. The name must match the one the maker below sets.
            auto* chevron = row->findChild<QLChevron*>(QStringLiteral("picker.advanced.chevron"));
            // The chevron turns only when its state differs, so a rebuild for another reason, such
            // as a typed letter, does not start its motion again.
            if (chevron->isOpen() != showAdvanced_) chevron->setOpen(showAdvanced_, advancedMotion());
        };
        entries.append({QStringLiteral("advanced"),
                        [this, turn]() -> QWidget* {
                            auto* content = hbox();
                            content->layout()->addWidget(new QLText(QStringLiteral("Advanced"), QLFont::subheadline(QFont::DemiBold),
                                                                    QLText::Tone::secondary, 1, content));
                            auto* chevron = new QLChevron(10, content);
                            chevron->setObjectName(QStringLiteral("picker.advanced.chevron"));
                            // A new row takes the present state without motion, and the later call
                            // to turn then finds nothing to change.
                            chevron->setOpen(showAdvanced_);
                            content->layout()->addWidget(chevron);
                            static_cast<QHBoxLayout*>(content->layout())->addStretch(1);
                            auto* advanced = new QLRowButton(content);
                            advanced->setObjectName(QStringLiteral("picker.advanced"));
                            advanced->setAccessibleName(QStringLiteral("Advanced"));
                            connect(advanced, &QAbstractButton::clicked, this, [this] {
                                // The switch is flipped before the rebuild, which then adds or
                                // drops the custom server's entry and turns the chevron to match.
                                showAdvanced_ = !showAdvanced_;
                                rebuild();
                            });
                            QWidget* row = withAirAbove(advanced);
                            turn(row);
                            return row;
                        },
                        turn, browsing});
        if (showAdvanced_) {
            const ModelProviderRow provider = *custom;
            entries.append({QStringLiteral("custom"),
                            [this, provider]() -> QWidget* {
                                auto* row = new ProviderRow(provider, [this](const ModelProviderRow& chosen) { connectProvider(chosen); });
                                row->setObjectName(QStringLiteral("picker.customServer"));
                                auto* rack = new QLGlyph("server.rack", 20, false, row);
                                rack->setObjectName(QStringLiteral("picker.customServer.rack"));
                                row->line()->addWidget(rack);
                                auto* column = new QVBoxLayout;
                                // The title is fixed here and does not come from providerTitle, so
                                // the update of this row renews only the provider behind the
                                // button.
                                row->title()->setText(QStringLiteral("Custom server"));
                                column->addWidget(row->title());
                                column->addWidget(new QLText(QStringLiteral("Your own or another provider's server. Needs its address and, "
                                                                            "if it asks, a key."),
                                                             QLFont::footnote(), QLText::Tone::secondary, 0, row));
                                row->line()->addLayout(column, 1);
                                row->line()->addWidget(row->connectButton());
                                return row;
                            },
                            [provider](QWidget* row) { static_cast<ProviderRow*>(row)->setProvider(provider); }, browsing});
        }
    }

    rows_->setItems(
        entries, [](const Entry& entry) { return entry.key; }, [](const Entry& entry) { return entry.make(); },
        [](QWidget* row, const Entry& entry) { entry.update(row); });
    // Visibility is set after the rows are handed over, because a new entry has no widget before
    // that. It is set on kept rows too, since a changed query can show or hide any of them.
    for (const Entry& entry : std::as_const(entries))
        if (QWidget* row = rows_->row(entry.key)) row->setVisible(entry.shown);

    // The spinner depends only on whether the store has loaded, so an error that arrives before
    // then is listed while it still turns.
    spinner_->setVisible(!store_.loaded());
    centreSpinner();
}

void ModelPickerSheet::centreSpinner() {
    const QWidget* over = spinner_->parentWidget();
    // An area 440 wide and 500 high puts a spinner of 24 at 208 across and 238 down. It is then
    // raised so that the scroll area's other children do not cover it.
    spinner_->move((over->width() - spinner_->width()) / 2, (over->height() - spinner_->height()) / 2);
    spinner_->raise();
}

bool ModelPickerSheet::eventFilter(QObject* watched, QEvent* event) {
    // Only the resizing of the spinner's own parent matters here. The event is passed on and not
    // consumed, so the scroll area still lays itself out for its new size.
    if (watched == spinner_->parentWidget() && event->type() == QEvent::Resize) centreSpinner();
    return QDialog::eventFilter(watched, event);
}

#include "moc_ModelPickerSheet.cpp"
