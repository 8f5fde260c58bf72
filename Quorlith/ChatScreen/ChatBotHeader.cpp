#include "Quorlith/ChatScreen/ChatBotHeader.h"
#include "Quorlith/ChatScreen/ChatKeys.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/MainBotBadge.h"

#include <QAccessible>
#include <QAction>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The header as one element: the name button, named by the bot it shows, with its hint and the
// named action "Settings for this bot" (the button's own action). The header around it is a plain
// pane whose only child is that button: its face is not read on its own.
class ChatBotHeaderAccessible final : public QAccessibleWidget {
public:
    explicit ChatBotHeaderAccessible(ChatBotHeader* header) : QAccessibleWidget(header, QAccessible::Client) {}

    [[nodiscard]] ChatBotHeader* header() const { return static_cast<ChatBotHeader*>(object()); }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(header()->nameButton()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == header()->nameButton() ? 0 : -1;
    }
};

QAccessibleInterface* chatBotHeaderFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ChatBotHeader") && object && object->isWidgetType())
        return new ChatBotHeaderAccessible(static_cast<ChatBotHeader*>(object));
    return nullptr;
}

}  // namespace

ChatBotHeader::ChatBotHeader(UiKit& kit, AppModel& model, std::function<void(const Route&)> present, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model), present_(std::move(present)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(chatBotHeaderFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setObjectName(QStringLiteral("chat.header.bot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(5);

    // The face's place is kept when the face is hidden: 75 plus its 2-point top padding.
    faceSlot_ = new QWidget(this);
    faceSlot_->setFixedSize(faceSize, faceSize + 2);
    auto* faceLayout = new QVBoxLayout(faceSlot_);
    faceLayout->setContentsMargins(0, 2, 0, 0);
    // Made with the face it shows, so that its first drawing is not made twice.
    face_ = new BotView(kit_, faceInput(), faceSlot_);
    face_->setFixedSize(faceSize, faceSize);
    // The header stands on the window's own colour: the face paints it and its frames repaint only itself.
    face_->setBackdrop(backdrop());
    faceLayout->addWidget(face_);
    layout->addWidget(faceSlot_, 0, Qt::AlignHCenter);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    nameLabel_ = new QLabel(content);
    nameLabel_->setFont(QLFont::subheadline(QFont::DemiBold));
    nameLabel_->setTextFormat(Qt::PlainText);
    row->addWidget(nameLabel_, 0, Qt::AlignVCenter);
    crown_ = new MainBotBadge(11, false, content);
    crown_->setObjectName(QStringLiteral("chat.header.crown"));
    row->addWidget(crown_, 0, Qt::AlignVCenter);
    auto* button = new QLRowButton(content, this);
    button->setObjectName(QStringLiteral("chat.header.name"));
    button->setMinimumHeight(44);
    button->setAccessibleDescription(hint);
    // "Settings for this bot" is the name's own action: assistive technology offers it by name, and
    // the menu (a right click, the Menu key or Shift+F10 on the name) holds it.
    settings_ = new QAction(settingsAction, button);
    connect(settings_, &QAction::triggered, this, &ChatBotHeader::openSettings);
    button->addAction(settings_);
    connect(button, &QAbstractButton::clicked, this, &ChatBotHeader::open);
    nameButton_ = button;
    layout->addWidget(button, 0, Qt::AlignHCenter);

    connect(&model_, &AppModel::changed, this, &ChatBotHeader::refresh);
    refresh();
}

void ChatBotHeader::setAgentID(std::optional<QString> agentID) {
    if (agentID_ == agentID) return;
    agentID_ = std::move(agentID);
    refresh();
}

void ChatBotHeader::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    refreshFace();
}

void ChatBotHeader::setAttention(std::optional<QPointF> attention) {
    if (attention_ == attention) return;
    attention_ = attention;
    face_->setAttention(attention_);
}

void ChatBotHeader::setShowFace(bool shown) {
    if (showFace_ == shown) return;
    showFace_ = shown;
    // The face comes up out of 0.8 of its size as it fades in and sharpens from a blur, and goes down
    // and blurs the same way; its place stays either way. Its slot carries the transition: the face
    // paints only itself, over nothing. A face drawn through the transition paints no backdrop of its
    // own (drawn into the transition's picture, the backdrop would stand as a square around it); it
    // takes it back once settled.
    const QLTransition::Far small{0.8, Qt::AlignCenter, {}, std::nullopt, 6};
    face_->setBackdrop({});
    if (shown) {
        face_->setVisible(true);
        QLTransition::arrive(faceSlot_, small, changeMotion(), &kit_.lowPower());
    } else {
        QLTransition::leave(faceSlot_, small, changeMotion(), &kit_.lowPower(), [self = QPointer<ChatBotHeader>(this)] {
            if (self && !self->showFace_) self->face_->hide();
        });
    }
    backdropWhenSettled();
}

std::function<QColor()> ChatBotHeader::backdrop() {
    return [this] { return window()->palette().color(QPalette::Window); };
}

void ChatBotHeader::backdropWhenSettled() {
    if (!QLTransition::running(faceSlot_)) {
        face_->setBackdrop(backdrop());
        return;
    }
    const std::optional<QLTransition::Run> run = QLTransition::lastRun(faceSlot_);
    const int wait = run ? run->animation.delayMs + run->animation.durationMs : 0;
    QTimer::singleShot(std::max(wait, 16), this, [self = QPointer<ChatBotHeader>(this)] {
        if (self) self->backdropWhenSettled();
    });
}

QLMotion::Animation ChatBotHeader::changeMotion() { return QLMotion::spring(0.25, 1.0); }

void ChatBotHeader::setEvent(std::optional<BotEventTrigger> event) {
    if (event_ == event) return;
    event_ = event;
    face_->setEvent(event_);
}

std::optional<QString> ChatBotHeader::knownAgentId() const {
    if (!agentID_) return std::nullopt;
    if (const std::optional<Agent> agent = model_.agent(*agentID_)) return agent->id;
    return std::nullopt;
}

QString ChatBotHeader::name() const {
    if (const std::optional<QString> id = knownAgentId()) return model_.displayName(*model_.agent(*id));
    if (const std::optional<Agent> main = model_.mainAgent()) return model_.displayName(*main);
    return model_.mainBotName();
}

QString ChatBotHeader::faceKey() const {
    if (const std::optional<QString> id = knownAgentId()) return model_.agent(*id)->roleKey();
    return model_.mainBotKey();
}

BotLook ChatBotHeader::look() const {
    if (const std::optional<QString> id = knownAgentId()) return model_.lookForKey(model_.agent(*id)->roleKey(), *id);
    return model_.mainBotLook();
}

bool ChatBotHeader::crownShown() const {
    const std::optional<QString> id = knownAgentId();
    return !id || id == model_.mainBotID();
}

void ChatBotHeader::refresh() {
    const QString shown = name();
    const bool crowned = crownShown();
    // Another name (another bot, a new local name) cross-fades into place with its badge.
    if (nameLabel_->text() != shown || crown_->isHidden() == crowned) {
        const auto change = [this, shown, crowned] {
            nameLabel_->setText(shown);
            crown_->setVisible(crowned);
        };
        if (nameLabel_->text().isEmpty()) change();
        else QLTransition::swap(nameButton_, change, changeMotion(), &kit_.lowPower());
    }
    nameButton_->setAccessibleName(shown);
    refreshFace();
}

void ChatBotHeader::refreshFace() { face_->setInput(faceInput()); }

BotViewInput ChatBotHeader::faceInput() const {
    BotViewInput input;
    input.look = look();
    input.key = faceKey();
    input.size = faceSize;
    input.animated = true;
    input.tappable = true;
    input.playful = true;
    input.busy = busy_;
    input.attention = attention_;
    input.event = event_;
    return input;
}

void ChatBotHeader::open() {
    const std::optional<QString> id = agentID_ ? agentID_ : model_.mainBotID();
    if (!id) {
        openSettings();
        return;
    }
    if (present_) present_(Route::of(Route::Kind::botPage, *id));
}

void ChatBotHeader::openSettings() {
    if (present_) present_(Route::of(Route::Kind::botChatSettings, agentID_.value_or(QString())));
}

QMenu* ChatBotHeader::menu() const { return menu_; }

void ChatBotHeader::showMenu(std::optional<QPoint> at) {
    // The Menu key may come as a key and as a context menu event both: one menu is enough.
    if (menu_) return;
    // Made when asked and popped up without a loop of its own: the header may change (a new bot, a
    // reload) while it shows.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("chat.header.menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(settings_);
    menu_ = menu;
    menu->popup(at ? *at : mapToGlobal(nameButton_->geometry().center()));
}

void ChatBotHeader::keyPressEvent(QKeyEvent* event) {
    // The name button leaves these keys to the header.
    if (ChatKeys::opensMenu(event)) {
        event->accept();
        showMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatBotHeader::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) showMenu(event->globalPos());
    else showMenu();
}

#include "moc_ChatBotHeader.cpp"
