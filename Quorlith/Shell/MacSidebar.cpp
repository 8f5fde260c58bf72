#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/MacSidebarRow.h"
#include "Quorlith/Shell/SidebarRowView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Mind/MindCell.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/MacLink.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/DeskStatus.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <algorithm>
#include <QHoverEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSidebar, "com.kovsolutions.quorlith.shell")

namespace {

const QString openBotNotice = QStringLiteral("quorlith.openBot");
const QString makeBotNotice = QStringLiteral("quorlith.makeBot");
constexpr int linkRole = Qt::UserRole + 1;

// The row highlights; a row's face paints the same colours beneath it.
const QColor selectedTint(91, 108, 255, 41);   // rgba(91,108,255,0.16)
const QColor hoverTint(128, 128, 128, 20);     // rgba(128,128,128,0.08)

// The list's rows paint only their highlight (rounded, selected or under the pointer); each row's
// own widget draws its content, and no row shows a focus frame.
class RowHighlight final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = (option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled);
        // The keyboard's row, while the keys came to the list from the keyboard: a ring in the
        // desktop's highlight (a click shows the selection alone).
        const bool focused = (option.state & QStyle::State_HasFocus) && option.widget &&
                             option.widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
        if (!selected && !hovered && !focused) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if (selected || hovered) {
            painter->setBrush(selected ? selectedTint : hoverTint);
            painter->drawRoundedRect(QRectF(option.rect), 6, 6);
        }
        if (focused) {
            FocusRing::paint(*painter, QRectF(option.rect), 6, option.palette);
        }
        painter->restore();
    }
};

// The list with room around its rows inside the scrolled area. From the keyboard the arrows only move
// the focused row and Return or Space opens it: a selection follows its link at once, so selecting on
// every arrow would open each row on the way to the one wanted.
class PaddedList final : public QListWidget {
public:
    explicit PaddedList(QWidget* parent) : QListWidget(parent) { setViewportMargins(8, 6, 8, 6); }

    // A row's menu, asked for with the pointer or the keyboard: the row and where the menu opens.
    std::function<void(QListWidgetItem*, QPoint)> onMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        // From the keyboard (the Menu key, Shift+F10) the menu is the focused row's, opened beside it.
        QListWidgetItem* item = nullptr;
        QPoint at;
        if (event->reason() == QContextMenuEvent::Keyboard) {
            item = currentItem();
            if (item) at = viewport()->mapToGlobal(visualItemRect(item).center());
        } else {
            item = itemAt(event->pos());
            at = event->globalPos();
        }
        if (item && onMenu) onMenu(item, at);
        event->accept();
    }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override {
        if (event && event->type() == QEvent::KeyPress) return QItemSelectionModel::NoUpdate;
        return QListWidget::selectionCommand(index, event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (QListWidgetItem* item = currentItem(); item && (item->flags() & Qt::ItemIsSelectable)) {
                // A row already selected is the place shown; choosing it again changes nothing.
                if (!item->isSelected()) setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
        QListWidget::keyPressEvent(event);
    }
    // The row the keyboard is on shows it, as the pointer's row does.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QListWidget::currentChanged(current, previous);
        viewport()->update();
    }
};

}

MacSidebar::MacSidebar(UiKit& kit, Session& session, AppModel& model, DeskStatus& desk, AskStore& chat, ServerChats& chats,
                       Notices& notices,
                       QWidget* parent)
    : QWidget(parent), kit_(kit), session_(session), notices_(notices), model_(model), desk_(desk), chat_(chat), chats_(chats) {
    setObjectName(QStringLiteral("sidebar"));
    setupContent();
    connect(&model_, &AppModel::changed, this, &MacSidebar::rebuild);
    connect(&desk_, &DeskStatus::changed, this, &MacSidebar::rebuild);
    connect(&chat_, &AskStore::changed, this, &MacSidebar::rebuild);
    connect(&chats_, &ServerChats::changed, this, &MacSidebar::rebuild);
    connect(&session_, &Session::changed, this, &MacSidebar::updateSettings);
    rebuild();
    updateSettings();
}

MacSidebar::~MacSidebar() = default;

void MacSidebar::setupContent() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* list = new PaddedList(this);
    list_ = list;
    list_->setObjectName(QStringLiteral("sidebar.list"));
    list_->setAccessibleName(QStringLiteral("Sidebar"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSpacing(1);
    // The rows' highlights and the list's padding are painted here rather than by a style sheet: a
    // style sheet on the list would restyle every row's widgets each time the list is rebuilt.
    list_->setItemDelegate(new RowHighlight(list_));
    list_->viewport()->setAutoFillBackground(false);
    list_->viewport()->setAttribute(Qt::WA_Hover);
    list_->viewport()->installEventFilter(this);
    list_->setMouseTracking(true);
    QPalette clear = list_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(clear);
    column->addWidget(list_, 1);
    connect(list_, &QListWidget::itemSelectionChanged, this, &MacSidebar::onSelectionChanged);
    list->onMenu = [this](QListWidgetItem* item, QPoint at) { showChatMenu(item, at); };

    // The Settings block pinned below the list.
    // A hairline at half the separators' strength, in the appearance in force when it is drawn.
    class FaintDivider final : public QWidget {
    public:
        explicit FaintDivider(QWidget* parent) : QWidget(parent) {
            setFixedHeight(1);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.fillRect(rect(), Color::withOpacity(Color::separator(), 0.5));
        }
    };
    auto* divider = new FaintDivider(this);
    divider->setObjectName(QStringLiteral("sidebar.settings.divider"));
    column->addWidget(divider);

    class SettingsButton final : public QAbstractButton {
    public:
        explicit SettingsButton(QWidget* parent) : QAbstractButton(parent) {}

    protected:
        // Highlighted (the "highlighted" property) while the window shows Settings; ringed in the
        // desktop's highlight while the keyboard brought the focus here.
        void paintEvent(QPaintEvent*) override {
            const bool ring = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
            if (!property("highlighted").toBool() && !ring) return;
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            if (property("highlighted").toBool()) {
                painter.setBrush(Color::withOpacity(palette().color(QPalette::Highlight), 0.14));
                painter.drawPath(continuousRoundedRect(QRectF(rect()), 8));
            }
            if (ring) {
                FocusRing::paint(painter, QRectF(rect()), 8, palette());
            }
        }
    };
    auto* holder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(10, 8, 10, 8);
    auto* button = new SettingsButton(holder);
    button->setObjectName(QStringLiteral("sidebar.settings"));
    button->setAccessibleName(QStringLiteral("Settings"));
    button->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);
    auto* gear = glyph(QStringLiteral("gearshape"), 16, button);
    gear->setFixedWidth(20);
    gear->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(gear);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = label(QStringLiteral("Settings"), QLFont::body(), button);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    auto* email = static_cast<RowLine*>(label(QString(), QLFont::caption(), button, LineTone::secondary));
    // Cut in the middle as it is drawn, at whatever width the sidebar has then.
    email->setElideMode(Qt::ElideMiddle);
    email_ = email;
    email_->setObjectName(QStringLiteral("sidebar.email"));
    email_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(email_);
    row->addLayout(texts, 1);
    holderLayout->addWidget(button);
    column->addWidget(holder);
    settings_ = button;
    connect(button, &QAbstractButton::clicked, this, [this] { request(MacPlace::settings); });
}

void MacSidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the sidebar shows: the current chat starts loading and the chat list refreshes (the first
    // time once its first frame is up: what the launch snapshot holds shows meanwhile).
    loads_.shown();
}

void MacSidebar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    loads_.painted();
}

void MacSidebar::loadShown() {
    [](QPointer<AskStore> chat) -> QCoro::Task<> {
        if (chat) co_await chat->load();
    }(&chat_);
    [](QPointer<ServerChats> chats) -> QCoro::Task<> {
        if (chats) co_await chats->load();
    }(&chats_);
}

// --- Building the list ----------------------------------------------------------------------------

QString MacSidebar::rowKey(const Row& row) {
    return row.identifier.isEmpty() ? QStringLiteral("header:") + row.title : row.identifier;
}

void MacSidebar::rebuild() {
    QList<Row> next = rows();
    if (next == shown_) return;

    // Brought to the new rows in place: every row that stays keeps its item and widget (the current
    // row, the scroll and an inline rename being typed stay as they are), a row that moved is moved
    // in the list's model, a row that changed sets what changed; rows that went are taken out, new
    // ones put in their place.
    syncing_ = true;
    QSet<QString> nextKeys;
    for (const Row& row : std::as_const(next)) nextKeys.insert(rowKey(row));
    for (int i = list_->count() - 1; i >= 0; --i) {
        if (nextKeys.contains(rowKey(shown_.at(i)))) continue;
        delete list_->takeItem(i);
        shown_.removeAt(i);
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        const Row& row = next.at(i);
        const QString key = rowKey(row);
        if (i >= shown_.size() || rowKey(shown_.at(i)) != key) {
            qsizetype from = -1;
            for (qsizetype j = i + 1; j < shown_.size() && from < 0; ++j)
                if (rowKey(shown_.at(j)) == key) from = j;
            if (from < 0) {
                auto* item = new QListWidgetItem;
                list_->insertItem(int(i), item);
                shown_.insert(i, row);
                presentRow(item, row);
                continue;
            }
            // Moved in the model, not taken out: the item, its widget and the keyboard in it go along
            // (taking an item out deletes its widget).
            list_->model()->moveRow(QModelIndex(), int(from), QModelIndex(), int(i));
            shown_.move(from, i);
        }
        if (!(shown_.at(i) == row)) {
            shown_[i] = row;
            presentRow(list_->item(int(i)), row);
        }
    }
    syncing_ = false;
    syncSelection();
    const auto count = [this](Row::Kind kind) {
        return std::count_if(shown_.cbegin(), shown_.cend(), [kind](const Row& row) { return row.kind == kind; });
    };
    qCInfo(lcSidebar).noquote() << QStringLiteral("sidebar: %1 bots, %2 chats").arg(count(Row::Kind::bot)).arg(count(Row::Kind::chat));
}

void MacSidebar::presentRow(QListWidgetItem* item, const Row& row) {
    static const Qt::ItemFlags selectable = QListWidgetItem().flags();
    item->setFlags(row.kind == Row::Kind::header || row.kind == Row::Kind::note ? Qt::NoItemFlags : selectable);
    item->setData(linkRole, row.link);
    // The rows are widgets painted over the list: a screen reader hears the row's title, and its
    // count or this computer's state.
    item->setData(Qt::AccessibleTextRole, row.title);
    if (row.badge > 0) item->setData(Qt::AccessibleDescriptionRole, QString::number(row.badge));
    else if (row.dot) item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("New"));
    else if (!row.detail.isEmpty()) item->setData(Qt::AccessibleDescriptionRole, row.detail);
    else item->setData(Qt::AccessibleDescriptionRole, QVariant());
    using Shape = SidebarRowView::Shape;
    Shape shape = Shape::header;
    switch (row.kind) {
    case Row::Kind::header: shape = Shape::header; break;
    case Row::Kind::mainBot:
    case Row::Kind::bot: shape = Shape::face; break;
    case Row::Kind::place:
    case Row::Kind::make: shape = Shape::place; break;
    case Row::Kind::chat:
    case Row::Kind::renaming: shape = Shape::chat; break;
    case Row::Kind::note: shape = Shape::note; break;
    case Row::Kind::thisMac: shape = Shape::thisMac; break;
    }
    auto* content = dynamic_cast<SidebarRowView*>(list_->itemWidget(item));
    const bool made = !content || content->shape() != shape;
    if (made) content = new SidebarRowView(shape, row.identifier, list_->viewport());
    content->setTitle(row.title);
    content->setDetail(row.detail);
    content->setSymbol(row.symbol);
    content->setBadge(row.badge);
    content->setDot(row.dot);
    content->setOn(row.on);
    if (shape == Shape::face)
        content->setFace(kit_, row.look, row.key, row.kind == Row::Kind::mainBot, [this, item] { return rowBackdrop(item); });
    if (shape == Shape::chat) {
        const QString id = row.link.mid(5);
        content->setRenaming(
            row.kind == Row::Kind::renaming, row.title,
            [chats = QPointer<ServerChats>(&chats_), id](QString typed) {
                [](QPointer<ServerChats> chats, QString id, QString typed) -> QCoro::Task<> {
                    if (chats) co_await chats->rename(id, typed);
                }(chats, id, typed);
            },
            [chats = QPointer<ServerChats>(&chats_)] {
                if (chats) chats->setEditing(std::nullopt);
            });
    }
    // Only the height: a row is as wide as the list, and a long name is cut in it, not widened past it.
    item->setSizeHint(QSize(0, content->sizeHint().height()));
    if (made) list_->setItemWidget(item, content);
}

// What lies beneath a row's content: the window's colour under the list's highlight of that row.
QColor MacSidebar::rowBackdrop(const QListWidgetItem* item) const {
    const QColor base = window()->palette().color(QPalette::Window);
    if (item->isSelected()) return Color::laidOver(selectedTint, base);
    if (hoverAt_ && list_->itemAt(*hoverAt_) == item) return Color::laidOver(hoverTint, base);
    return base;
}

bool MacSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (list_ && watched == list_->viewport()) {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            hoverAt_ = static_cast<QHoverEvent*>(event)->position().toPoint();
            break;
        case QEvent::HoverLeave:
            hoverAt_.reset();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QListWidgetItem* MacSidebar::itemForLink(const QString& link) const {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(linkRole).toString() == link) return list_->item(i);
    return nullptr;
}

QWidget* MacSidebar::rowWidget(const QString& link) const {
    QListWidgetItem* item = itemForLink(link);
    return item ? list_->itemWidget(item) : nullptr;
}

// --- Selection ------------------------------------------------------------------------------------

std::optional<QString> MacSidebar::selection() const {
    if (!place_) return std::nullopt;
    return QStringLiteral("place:") + MacPlaces::rawValue(*place_);
}

void MacSidebar::setPlace(std::optional<MacPlace> place) {
    place_ = place;
    syncSelection();
    updateSettings();
}

void MacSidebar::syncSelection() {
    syncing_ = true;
    const auto link = selection();
    QListWidgetItem* item = link ? itemForLink(*link) : nullptr;
    if (!item) list_->clearSelection();
    else if (list_->currentItem() != item || !item->isSelected()) list_->setCurrentItem(item);
    syncing_ = false;
}

void MacSidebar::onSelectionChanged() {
    if (syncing_) return;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (!selected.isEmpty()) openLink(selected.first()->data(linkRole).toString());
    // Bot, chat and make rows never stay selected: the selection always shows the place (This Mac
    // gives the Computer row).
    QTimer::singleShot(0, this, &MacSidebar::syncSelection);
}

void MacSidebar::request(MacPlace place) {
    if (place_ != place) setPlace(place);
    Q_EMIT placeRequested(place);
}

void MacSidebar::openLink(const std::optional<QString>& text) {
    if (!text) return;
    const auto link = MacLink::parse(*text);
    if (!link) return;
    switch (link->kind) {
    case MacLink::Kind::place: {
        auto place = MacPlaces::fromRawValue(link->value);
        if (!place && link->value == QLatin1String("computer.mac")) place = MacPlace::computer;
        if (place) request(*place);
        return;
    }
    case MacLink::Kind::bot: openBotChat(link->value); return;
    case MacLink::Kind::chat:
        for (const AskStore::Conversation& conversation : chat_.conversations()) {
            if (conversation.id != link->value) continue;
            chat_.switchChat(link->value == QLatin1String("main") ? std::nullopt : std::optional<QString>(link->value));
            break;
        }
        openBotChat(std::nullopt);
        return;
    case MacLink::Kind::server:
        chat_.switchChat(link->value);
        openBotChat(std::nullopt);
        return;
    case MacLink::Kind::make:
        request(MacPlace::chat);
        // The delayed posts are not tied to the sidebar: they are posted even when it went away.
        notices_.postLater(noticeDelayMs, makeBotNotice, QVariant());
        return;
    }
}

void MacSidebar::openBotChat(const std::optional<QString>& botId) {
    request(MacPlace::chat);
    notices_.postLater(noticeDelayMs, openBotNotice, botId ? QVariant(*botId) : QVariant());
}

void MacSidebar::showChatMenu(QListWidgetItem* item, const QPoint& at) {
    const QString link = item->data(linkRole).toString();
    if (!link.startsWith(QLatin1String("chat:")) || link == QLatin1String("chat:main")) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* rename = menu->addAction(QStringLiteral("Rename"));
    if (const auto pencil = SymbolName::find(u"pencil"))
        rename->setIcon(QIcon(Glyphs::pixmap(*pencil, 16, Color::ink(), devicePixelRatioF())));
    const QString id = link.mid(5);
    connect(rename, &QAction::triggered, this, [this, id] { chats_.setEditing(id); });
    menu->popup(at);
}

void MacSidebar::updateSettings() {
    const QString& email = session_.email();
    email_->setVisible(!email.isEmpty());
    email_->setText(email);
    email_->setToolTip(email);
    settings_->setProperty("highlighted", place_ == MacPlace::settings);
    settings_->update();
}
