#include "Quorlith/Shell/CommandPalette.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/MacPlace.h"
#include "Quorlith/Stores/AppModel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString shortcutText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

// One entry: glyph (20 wide), title, the hint at the trailing edge; a rounded highlight behind the
// picked one. The whole rectangle takes clicks and hovering.
//
//   | 12 | glyph 20 | 12 | title ........ | hint | 12 |     8 above and below
class PaletteRow final : public QAbstractButton {
public:
    PaletteRow(CommandPalette::Item item, QWidget* parent) : QAbstractButton(parent) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setItem(std::move(item));
    }

    // A kept row shows its entry as it is now (the chat entry follows the main bot's name).
    void setItem(CommandPalette::Item item) {
        if (item == item_) return;
        item_ = std::move(item);
        setAccessibleName(item_.title);
        setAccessibleDescription(item_.hint);
        update();
    }

    std::function<void()> onHover;

    void setPicked(bool picked) {
        if (picked_ == picked) return;
        picked_ = picked;
        update();
        // The keys stay in the field: a screen reader follows the highlight as if it were the focus.
        if (picked_ && QAccessible::isActive()) {
            QAccessibleEvent moved(this, QAccessible::Focus);
            QAccessible::updateAccessibility(&moved);
        }
    }
    [[nodiscard]] bool picked() const { return picked_; }
    [[nodiscard]] const CommandPalette::Item& item() const { return item_; }

    [[nodiscard]] QSize sizeHint() const override {
        const int line = std::max(QFontMetrics(QLFont::body()).height(), 20);
        return {CommandPalette::paletteWidth - 16, line + 16};
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        if (onHover) onHover();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (picked_) {
            painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Color::withOpacity(palette().color(QPalette::Highlight), 0.16));
        }
        const QRectF inner = QRectF(rect()).adjusted(12, 8, -12, -8);
        const QRectF glyphBox(inner.left(), inner.center().y() - 8, 20, 16);
        if (const auto symbol = SymbolName::find(item_.symbol))
            QLGlyph::paint(painter, QRectF(glyphBox.center().x() - 8, glyphBox.top(), 16, 16), *symbol, false,
                           Color::secondary());
        qreal right = inner.right();
        if (!item_.hint.isEmpty()) {
            QFont hintFont = QLFont::callout();
            hintFont.setFamily(QStringLiteral("monospace"));
            hintFont.setStyleHint(QFont::Monospace);
            painter.setFont(hintFont);
            painter.setPen(Color::tertiary());
            const qreal hintWidth = QFontMetricsF(hintFont).horizontalAdvance(item_.hint);
            painter.drawText(QRectF(right - hintWidth, inner.top(), hintWidth, inner.height()),
                             Qt::AlignVCenter | Qt::AlignRight, item_.hint);
            right -= hintWidth + 12;
        }
        painter.setFont(QLFont::body());
        painter.setPen(Color::primary());
        const QRectF titleBox(glyphBox.right() + 12, inner.top(), std::max<qreal>(0, right - glyphBox.right() - 12),
                              inner.height());
        painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(QLFont::body()).elidedText(item_.title, Qt::ElideRight, titleBox.width()));
    }

private:
    CommandPalette::Item item_;
    bool picked_ = false;
};

}

CommandPalette::CommandPalette(AppModel& model, PaletteActions actions, QWidget* parent)
    : QDialog(parent), model_(model), actions_(std::move(actions)) {
    setWindowTitle(QStringLiteral("Go to"));
    setupContent();
    refreshRows();
    // The entries follow the model (the chat entry names the main bot) while the query and the
    // highlight stay as the person left them.
    connect(&model_, &AppModel::changed, this, &CommandPalette::refreshRows);
}

void CommandPalette::install(ScreenRegistry& registry) {
    registry.setPalette([](AppModel& model, PaletteActions actions, QWidget* parent) -> QDialog* {
        return new CommandPalette(model, std::move(actions), parent);
    });
}

QList<CommandPalette::Item> CommandPalette::allItems(const AppModel& model) {
    QList<Item> items;
    items << Item{QStringLiteral("new"), QStringLiteral("New chat"), QStringLiteral("square.and.pencil"),
                  shortcutText(QKeySequence(Qt::CTRL | Qt::Key_N))};
    items << Item{QStringLiteral("search"), QStringLiteral("Search chats"), QStringLiteral("magnifyingglass"),
                  shortcutText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F))};
    for (MacPlace place : MacPlaces::all()) {
        const QString title = place == MacPlace::chat ? QStringLiteral("Chat with ") + MacPlaces::title(place, model)
                                                      : MacPlaces::title(place, model);
        items << Item{MacPlaces::rawValue(place), title, MacPlaces::symbol(place),
                      shortcutText(MacPlaces::keySequence(place))};
    }
    return items;
}

QList<CommandPalette::Item> CommandPalette::filtered(const AppModel& model, const QString& query) {
    // Spaces and tabs come off both ends; line breaks stay.
    qsizetype start = 0;
    qsizetype end = query.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(query.at(start))) ++start;
    while (end > start && blank(query.at(end - 1))) --end;
    const QString trimmed = query.mid(start, end - start);
    QList<Item> items = allItems(model);
    if (trimmed.isEmpty()) return items;
    QList<Item> kept;
    for (const Item& item : items)
        if (item.title.contains(trimmed, Qt::CaseInsensitive)) kept << item;
    return kept;
}

QString CommandPalette::query() const { return field_->text(); }

void CommandPalette::setupContent() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* search = new QWidget(this);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(16, 14, 16, 14);
    searchRow->setSpacing(10);
    auto* glass = new QLGlyph("magnifyingglass", 16, false, search);
    glass->setObjectName(QStringLiteral("palette.glass"));
    glass->setColor(Color::secondary());
    // The secondary colour of the appearance in force: taken again on a switch of appearance.
    new AppearanceWatch(glass, [glass] { glass->setColor(Color::secondary()); });
    searchRow->addWidget(glass, 0, Qt::AlignVCenter);
    field_ = new QLineEdit(search);
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(placeholder);
    field_->setFrame(false);
    field_->setFont(QLFont::title3());
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    field_->installEventFilter(this);
    searchRow->addWidget(field_, 1);
    layout->addWidget(search);

    layout->addWidget(new QLRowDivider(0, this));

    // The entries are reached with the arrows from the field; the list itself takes no Tab.
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {8, 8, 8, 8}, .spacing = 2, .horizontalBar = Qt::ScrollBarAlwaysOff});
    QScrollArea* scroll = scrolled.area;
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFixedHeight(listHeight);
    scrolled.content->setAccessibleName(QStringLiteral("Go to"));
    rows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 2}, scrolled.content);
    rows_->setObjectName(QStringLiteral("palette.rows"));
    scrolled.column->addWidget(rows_);
    scrolled.column->addStretch(1);
    layout->addWidget(scroll);

    setFixedWidth(paletteWidth);
    connect(field_, &QLineEdit::textChanged, this, [this] {
        picked_ = 0;
        refreshRows();
    });
    connect(field_, &QLineEdit::returnPressed, this, &CommandPalette::runPicked);
}

void CommandPalette::refreshRows() {
    // The highlight stays on its entry when the list around it changes (a query change has already
    // put it back on the first entry).
    const QStringList before = rows_->keys();
    const QString pickedId = picked_ >= 0 && picked_ < before.size() ? before.at(picked_) : QString();
    const QList<Item> visible = items();
    rows_->setItems<PaletteRow>(
        visible, [](const Item& item) { return item.id; },
        [this](const Item& item) {
            auto* row = new PaletteRow(item, rows_);
            const QString id = item.id;
            row->onHover = [this, id] { setPicked(int(rows_->keys().indexOf(id))); };
            connect(row, &QAbstractButton::clicked, this, [this, id] { run(id); });
            return row;
        },
        [](PaletteRow* row, const Item& item) { row->setItem(item); });
    if (!pickedId.isEmpty()) picked_ = std::max(0, int(rows_->keys().indexOf(pickedId)));
    showPicked();
}

void CommandPalette::setPicked(int picked) {
    if (picked_ == picked) return;
    picked_ = picked;
    showPicked();
}

void CommandPalette::showPicked() {
    const QList<QWidget*> rows = rows_->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) static_cast<PaletteRow*>(rows.at(i))->setPicked(i == picked_);
}

void CommandPalette::runPicked() {
    const QList<Item> visible = items();
    if (picked_ >= 0 && picked_ < visible.size()) runItem(visible.at(picked_));
}

void CommandPalette::run(const QString& id) {
    for (const Item& item : items())
        if (item.id == id) {
            runItem(item);
            return;
        }
}

void CommandPalette::runItem(const Item& item) {
    if (item.id == QLatin1String("new")) {
        if (actions_.newChat) actions_.newChat();
        return;
    }
    if (item.id == QLatin1String("search")) {
        if (actions_.searchChats) actions_.searchChats();
        return;
    }
    if (const auto place = MacPlaces::fromRawValue(item.id); place && actions_.go) actions_.go(*place);
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int count = int(items().size());
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down: setPicked(std::min(picked_ + 1, std::max(count - 1, 0))); return true;
        case Qt::Key_Up: setPicked(std::max(picked_ - 1, 0)); return true;
        case Qt::Key_Escape: reject(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: runPicked(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CommandPalette::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus once the sheet is on screen, so the user can type at once.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

#include "moc_CommandPalette.cpp"
