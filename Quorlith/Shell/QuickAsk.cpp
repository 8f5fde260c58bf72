#include "Quorlith/Shell/QuickAsk.h"

#include "Quorlith/Platform/ExternalLink.h"

#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/WindowCompositing.h"
#include "Quorlith/Shell/QuickAskView.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <limits>

namespace {

constexpr qreal cornerRadius = 24;

quint32 storedNumber(const Preferences& standard, const QString& key, quint32 fallback) {
    const std::optional<qint64> value = standard.integer(key);
    if (!value || *value < 0 || *value > qint64(std::numeric_limits<quint32>::max())) return fallback;
    return quint32(*value);
}

// The panel's face: a rounded card of the page colour with a hairline edge (the desktop draws no
// glass). With a compositor the corners are clear. Without one, clear or half-clear pixels come out
// black: the window is then cut to the card by a mask, and the card is drawn with opaque colours only,
// its edge a little inside the mask so the cut never falls on it.
class PanelBackdrop final : public QWidget {
public:
    using QWidget::QWidget;
    void setOpaque(bool opaque) {
        if (opaque_ == opaque) return;
        opaque_ = opaque;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!opaque_) {
            const QPainterPath card = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
            painter.fillPath(card, Color::withOpacity(Color::paper(), 0.97));
            painter.setPen(QPen(Color::separator(), 1));
            painter.drawPath(card);
            return;
        }
        const QColor paper = Color::paper();
        painter.fillRect(rect(), QColor(paper.red(), paper.green(), paper.blue()));
        // The hairline's colour laid over the page colour, so no pixel of it is see-through.
        const QColor edge = Color::laidOver(Color::separator(), paper);
        const QPainterPath card = continuousRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), cornerRadius - 1);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(card);
    }

private:
    bool opaque_ = false;
};

}

QuickAskPanel::QuickAskPanel(UiKit& kit, AppModel& model, AskStore& store, Notices& notices,
                             std::optional<MessageRowContext> rowContext, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("quickask.panel"));
    setWindowTitle(QStringLiteral("Quick ask"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* backdrop = new PanelBackdrop(this);
    backdrop_ = backdrop;
    auto* inner = new QVBoxLayout(backdrop);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new QuickAskView(kit, model, store, notices, std::move(rowContext), backdrop);
    inner->addWidget(view_);
    layout->addWidget(backdrop);
    connect(view_, &QuickAskView::hideRequested, this, &QWidget::hide);
}

void QuickAskPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    composited_ = WindowCompositing::active();
    shape();
}

void QuickAskPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shape();
}

void QuickAskPanel::shape() {
    // Without a compositor the clear corners would come out black: cut the window to its card.
    static_cast<PanelBackdrop*>(backdrop_)->setOpaque(!composited_);
    if (composited_) {
        clearMask();
        return;
    }
    setMask(QRegion(continuousRoundedRect(QRectF(rect()), cornerRadius).toFillPolygon().toPolygon()));
}

void QuickAskPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickAskPanel::mousePressEvent(QMouseEvent* event) {
    // Dragging the background moves the panel (the window manager does the moving).
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) return;
    QWidget::mousePressEvent(event);
}

QuickAsk::QuickAsk(AppContext& context, ScreenParts parts, QObject* parent)
    : QObject(parent), context_(context), window_(new WindowController(context, parts, this)) {
    // The panel shows one account's chat: it goes with the account session.
    connect(window_, &WindowController::accountChanged, this, &QuickAsk::dropPanel);
}

QuickAsk::~QuickAsk() {
    delete panel_;
}

void QuickAsk::dropPanel() {
    delete panel_;
    panel_ = nullptr;
}

HotKey::Combination QuickAsk::storedCombination(const Preferences& standard) {
    return {storedNumber(standard, keyKey, defaultKeyCode), storedNumber(standard, modsKey, defaultModifiers)};
}

void QuickAsk::registerHotKey() {
    delete hotKey_;  // releases the key it held
    hotKey_ = nullptr;
    // A value that is not a Boolean counts as true, like a missing one.
    if (!context_.standardPreferences().flag(onKey).value_or(true)) return;
    hotKey_ = new HotKey(HotKey::Backend::automatic, this);
    // The key only schedules the toggle; the work happens on the next turn of the event loop.
    connect(hotKey_, &HotKey::pressed, this, &QuickAsk::toggle, Qt::QueuedConnection);
    // A refused key leaves quick ask to the tray and the "--quick-ask" command; nothing is reported.
    hotKey_->set(storedCombination(context_.standardPreferences()));
}

QRect QuickAsk::placement(const QRect& available, const QSize& panelSize) {
    const int x = available.left() + (available.width() - panelSize.width()) / 2;
    const int y = available.top() + int(std::lround(available.height() * topFraction));
    return {QPoint(x, y), panelSize};
}

void QuickAsk::show() {
    if (!panel_) {
        AccountSession* account = window_->account();
        if (!account) return;
        MessageRowContext rows{account->model(), window_->router(), account->clock(), account->speaker(), account->markdown()};
        rows.live = &account->ask().live();
        rows.kit = &window_->kit();
        rows.approvals = &account->approvals();
        rows.poller = &account->approvalsPoller();
        rows.catalog = &account->modelCatalog();
        rows.openURL = [](const QUrl& url) { openExternalLink(url); };
        rows.api = account->api();
        rows.mediaSaver = &account->mediaSaver();
        rows.makePlayer = &makeMultimediaPlayer;
        rows.place = QStringLiteral("quick ask");
        rows.cardCatalogId = account->ask().cardCatalogId();
        // The person's work on a plan or a card outlives the panel's rows: the chat store keeps it.
        rows.work = &account->ask().cardWork();
        panel_ = new QuickAskPanel(window_->kit(), account->model(), account->ask(), context_.notices(), std::move(rows));
    }
    panel_->adjustSize();
    // Placed afresh at every show, so a panel dragged away comes back; a desktop that places windows
    // itself (Wayland) may not honour it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        panel_->move(placement(screen->availableGeometry(), panel_->size()).topLeft());
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    context_.notices().post(shownNotice);
}

void QuickAsk::toggle() {
    if (panel_ && panel_->isVisible()) hide();
    else show();
}

void QuickAsk::hide() {
    if (panel_) panel_->hide();
}

#include "moc_QuickAsk.cpp"
