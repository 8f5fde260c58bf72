#include "Quorlith/Shell/ComputerIndicator.h"

#include "Quorlith/BotFace/BotShapes.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Runner/ControlWatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define QL_HAS_XCB 1
#endif

namespace {

constexpr int panelWidth = 420;
const QColor approveGreen(23, 128, 58);

// Asks an X11 window manager to keep the window on every desktop (EWMH sticky state and the "all
// desktops" number). Nothing happens elsewhere; where a compositor ignores it the panel still stays on
// top of the desktop it is on.
void showOnAllDesktops(QWidget* window) {
#ifdef QL_HAS_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    auto send = [&](xcb_atom_t type, uint32_t a, uint32_t b) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window->winId());
        event.type = type;
        event.data.data32[0] = a;
        event.data.data32[1] = b;
        event.data.data32[3] = 1;  // from a normal application
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    };
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t sticky = atom("_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = atom("_NET_WM_DESKTOP");
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE) send(state, 1 /* add */, sticky);
    if (desktop != XCB_ATOM_NONE) send(desktop, 0xFFFFFFFFu, 0);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

// The window of the indicator: frameless, always on top, shown without activation and never focused;
// dragging its background moves it.
class IndicatorPanel final : public QWidget {
public:
    explicit IndicatorPanel(ControlWatch& watch)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("quorlith"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ComputerIndicatorView(watch, this));
        // Esc (and Ctrl+Esc) stop the job while the panel has the keyboard; the panel never takes it by
        // itself, so the button is the way in practice.
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Escape)}) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, &watch, &ControlWatch::stop);
        }
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) grab_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (grab_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - *grab_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { grab_.reset(); }

private:
    std::optional<QPoint> grab_;
};

class RedDot final : public QWidget {
public:
    explicit RedDot(QWidget* parent) : QWidget(parent) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::red());
        painter.drawEllipse(rect());
    }
};

// The panel never takes the keyboard from the window the person works in: its buttons are clicked.
// A capsule filled in `tint` (the prominent glass), or the kit's plain glass with words in `tint`.
QLCapsuleButton* makeButton(const QString& text, const QString& name, QLCapsuleButton::Look look, QColor tint, QWidget* parent) {
    auto* button = new QLCapsuleButton(look, text, parent);
    button->setTint(tint);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(QLFont::callout(QFont::DemiBold));
    return button;
}

// One question that waits: its words, then Approve and Deny.
class AskRow final : public QWidget {
public:
    explicit AskRow(QWidget* parent) : QWidget(parent) {
        auto* rowColumn = new QVBoxLayout(this);
        rowColumn->setContentsMargins(0, 2, 0, 0);
        rowColumn->setSpacing(8);
        say = new QLabel(this);
        say->setObjectName(QStringLiteral("computer.ask.say"));
        say->setTextFormat(Qt::PlainText);
        say->setWordWrap(true);
        say->setFont(QLFont::callout());
        rowColumn->addWidget(say);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        approve = makeButton(QStringLiteral("Approve"), QStringLiteral("computer.ask.approve"), QLCapsuleButton::Look::ink, approveGreen, this);
        deny = makeButton(QStringLiteral("Deny"), QStringLiteral("computer.ask.deny"), QLCapsuleButton::Look::glass, Color::red(), this);
        buttons->addWidget(approve);
        buttons->addWidget(deny);
        buttons->addStretch(1);
        rowColumn->addLayout(buttons);
    }

    QLabel* say;
    QLCapsuleButton* approve;
    QLCapsuleButton* deny;
};

}

ComputerIndicator::ComputerIndicator(ControlWatch& watch, QObject* parent) : QObject(parent), watch_(watch) {
    connect(&watch, &ControlWatch::showWanted, this, &ComputerIndicator::show);
    connect(&watch, &ControlWatch::attentionWanted, this, &ComputerIndicator::requestAttention);
    connect(&watch, &ControlWatch::hideWanted, this, &ComputerIndicator::hide);
}

ComputerIndicator::~ComputerIndicator() { delete panel_.data(); }

void ComputerIndicator::show() {
    if (!panel_) panel_ = new IndicatorPanel(watch_);
    panel_->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = panel_->sizeHint().expandedTo(QSize(panelWidth, 64));
        panel_->resize(size);
        const QRect free = screen->availableGeometry();
        panel_->move(free.center().x() - size.width() / 2, free.top() + 10);
    }
    const bool wasVisible = panel_->isVisible();
    panel_->show();
    panel_->raise();
    if (!wasVisible) showOnAllDesktops(panel_);
}

void ComputerIndicator::hide() {
    if (panel_) panel_->hide();
}

void ComputerIndicator::requestAttention() {
    ++attentionRequests_;
    // The taskbar entry of the application's windows asks for attention until the owner comes.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) QApplication::alert(window, 0);
}

ComputerIndicatorView::ComputerIndicatorView(ControlWatch& watch, QWidget* parent) : QWidget(parent), watch_(watch) {
    setObjectName(QStringLiteral("computer.indicator"));
    setAccessibleName(QStringLiteral("quorlith is controlling this computer"));
    setFixedWidth(panelWidth);
    setFocusPolicy(Qt::NoFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new RedDot(this), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* headline = new QLabel(QStringLiteral("quorlith is controlling this computer"), this);
    headline->setFont(QLFont::callout(QFont::DemiBold));
    words->addWidget(headline);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("computer.last"));
    detail_->setFont(QLFont::caption());
    QPalette secondary = detail_->palette();
    secondary.setColor(QPalette::WindowText, Color::secondary());
    detail_->setPalette(secondary);
    detail_->setTextFormat(Qt::PlainText);
    words->addWidget(detail_);
    top->addLayout(words, 1);
    top->addSpacing(12);
    QLCapsuleButton* stop = makeButton(QStringLiteral("Stop"), QStringLiteral("computer.stop"), QLCapsuleButton::Look::ink, Color::red(), this);
    connect(stop, &QAbstractButton::clicked, this, [this] { watch_.stop(); });
    top->addWidget(stop, 0, Qt::AlignVCenter);
    column->addLayout(top);

    asks_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 10}, this);
    asks_->setObjectName(QStringLiteral("computer.asks"));
    column->addWidget(asks_);

    connect(&watch_, &ControlWatch::changed, this, &ComputerIndicatorView::refresh);
    refresh();
}

QString ComputerIndicatorView::detailLine() const {
    if (!watch_.last().isEmpty()) return watch_.last();
    return watch_.title();
}

void ComputerIndicatorView::refresh() {
    const QString line = detailLine();
    detail_->setVisible(!line.isEmpty());
    detail_->setText(detail_->fontMetrics().elidedText(line, Qt::ElideRight, panelWidth - 16 * 2 - 9 - 10 - 12 - 80));
    detail_->setToolTip(line);

    // One row per question, kept by its id: a question that stays keeps its buttons (one of them may
    // be the one being pressed) and takes its new words.
    asks_->setItems<AskRow>(
        watch_.asks(), [](const ControlWatch::Ask& ask) { return ask.id; },
        [this](const ControlWatch::Ask& ask) {
            auto* row = new AskRow(asks_);
            const QString id = ask.id;
            connect(row->approve, &QAbstractButton::clicked, this, [this, id] { watch_.answer(id, true); });
            connect(row->deny, &QAbstractButton::clicked, this, [this, id] { watch_.answer(id, false); });
            row->say->setText(ask.say);
            return row;
        },
        [](AskRow* row, const ControlWatch::Ask& ask) { row->say->setText(ask.say); });
    asks_->setVisible(!watch_.asks().isEmpty());
    adjustSize();
    if (QWidget* panel = window(); panel != this && panel->isVisible()) panel->adjustSize();
}

void ComputerIndicatorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The red of Stop and Deny is the appearance's own: a new appearance takes its red.
    if (event->type() != QEvent::PaletteChange) return;
    for (const char* name : {"computer.stop", "computer.ask.deny"})
        for (QLCapsuleButton* button : findChildren<QLCapsuleButton*>(QLatin1String(name))) button->setTint(Color::red());
}

void ComputerIndicatorView::paintEvent(QPaintEvent*) {
    // A plate of radius 20 with continuous corners in the window colour, slightly see-through, with a
    // hairline edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor plate = palette().color(QPalette::Window);
    plate.setAlpha(240);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20);
    painter.fillPath(shape, plate);
    painter.setPen(QPen(Color::separator(), 1));
    painter.drawPath(shape);
}

#include "moc_ComputerIndicator.cpp"
