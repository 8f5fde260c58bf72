#include "Quorlith/Shell/MenuBarView.h"

#include "Quorlith/Platform/HostInfo.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Shell/MacUpdater.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidgetAction>
#include <QIcon>
#include <QSysInfo>
#include <QTimer>

#include <cmath>

namespace {

// One pulse of the working symbol: fades to 35 % and back in a second.
constexpr int pulseTickMs = 50;
constexpr qreal pulseStep = pulseTickMs / 1000.0;

QIcon symbolIcon(SymbolName symbol, const QColor& color) {
    QIcon icon;
    // The header is a disabled item; its symbol keeps its colour all the same.
    for (qreal ratio : {1.0, 2.0})
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
            icon.addPixmap(Glyphs::pixmap(symbol, 16, color, ratio), mode);
    return icon;
}

// The header's row: as wide as the panel and as tall as its line needs there (the menu sizes a widget's
// row by its size hint alone).
class HeaderRow final : public QWidget {
public:
    using QWidget::QWidget;
    [[nodiscard]] QSize sizeHint() const override {
        const int width = MenuBarView::panelWidth;
        const int height = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : QWidget::sizeHint().height();
        return {width, height};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

}

MenuBarView::MenuBarView(DeskStatus& desk, MacUpdater& updater, Hooks hooks, QWidget* parent)
    : QMenu(parent), desk_(desk), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("menubar.panel"));
    setMinimumWidth(panelWidth);
    setMaximumWidth(panelWidth);

    // The header: the status symbol, 8 apart from the status line in the headline style on at most two
    // lines; a longer line ends in an ellipsis and hovering shows it whole.
    auto* header = new QWidgetAction(this);
    header->setObjectName(QStringLiteral("menubar.status"));
    auto* row = new HeaderRow(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 6, 14, 6);
    rowLayout->setSpacing(8);
    headerSymbol_ = new QLabel(row);
    headerSymbol_->setObjectName(QStringLiteral("menubar.status.symbol"));
    rowLayout->addWidget(headerSymbol_, 0, Qt::AlignVCenter);
    headerLine_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 2, row);
    headerLine_->setObjectName(QStringLiteral("menubar.status.line"));
    // As wide as the row leaves it, never wider: a long line wraps, then ends cut.
    headerLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLine_->setMinimumWidth(1);
    rowLayout->addWidget(headerLine_, 1, Qt::AlignVCenter);
    header->setDefaultWidget(row);
    header->setEnabled(false);
    addAction(header);
    header_ = header;
    setToolTipsVisible(true);
    addSeparator();

    QAction* open = addAction(QStringLiteral("Open quorlith"));
    open->setObjectName(QStringLiteral("menubar.open"));
    connect(open, &QAction::triggered, this, [this] {
        if (hooks_.openMainWindow) hooks_.openMainWindow();
    });
    QAction* quick = addAction(QStringLiteral("Quick ask"));
    quick->setObjectName(QStringLiteral("menubar.quickAsk"));
    connect(quick, &QAction::triggered, this, [this] {
        if (hooks_.quickAsk) hooks_.quickAsk();
    });
    pause_ = addAction(QStringLiteral("Pause work on this computer"));
    pause_->setObjectName(QStringLiteral("menubar.pause"));
    pause_->setCheckable(true);
    connect(pause_, &QAction::toggled, this, [this](bool paused) {
        Preferences& standard = desk_.preferences();
        if (standard.flag(pausedKey).value_or(false) != paused) standard.setFlag(pausedKey, paused);
    });
    addAction(new CheckForUpdatesButton(updater, this));
    addSeparator();
    QAction* quit = addAction(QStringLiteral("Quit quorlith"));
    quit->setObjectName(QStringLiteral("menubar.quit"));
    quit->setMenuRole(QAction::NoRole);
    connect(quit, &QAction::triggered, this, [this] {
        if (hooks_.requestQuit) hooks_.requestQuit();
    });

    pulse_ = new QTimer(this);
    pulse_->setInterval(pulseTickMs);
    connect(pulse_, &QTimer::timeout, this, [this] {
        pulsePhase_ = std::fmod(pulsePhase_ + pulseStep, 1.0);
        refreshIcon();
    });

    connect(&desk_, &DeskStatus::changed, this, &MenuBarView::refresh);
    connect(&desk_.preferences(), &Preferences::changed, this, [this](const QString& key) {
        if (key == pausedKey) refresh();
    });
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (hooks_.refreshPermissions) hooks_.refreshPermissions();
        refresh();
    });
    connect(this, &QMenu::aboutToHide, pulse_, &QTimer::stop);
    refresh();
}

void MenuBarView::showEvent(QShowEvent* event) {
    QMenu::showEvent(event);
    refresh();  // now visible: the working symbol starts pulsing
}

QString MenuBarView::computerName() {
    // Read once: the owner's name for the computer comes over D-Bus, too slow for every refresh.
    static const QString name = HostInfo::computerName();
    return name.isEmpty() ? QStringLiteral("This Mac") : name;
}

QString MenuBarView::statusLine(DeskStatus::Phase phase, const QString& jobTitle,
                                const std::optional<QString>& machineName, const QString& computerName) {
    using Phase = DeskStatus::Phase;
    const bool named = machineName && !machineName->isEmpty();
    const QString name = named ? *machineName : computerName;
    switch (phase) {
    case Phase::notConnected:
    case Phase::revoked:
        return name + (named ? QStringLiteral(": Offline") : QStringLiteral(": Not connected"));
    case Phase::connecting: return name + QStringLiteral(": Connecting");
    case Phase::online: return name + QStringLiteral(": Online");
    case Phase::paused: return name + QStringLiteral(": Paused");
    case Phase::working: return QStringLiteral("Working on “") + jobTitle + QStringLiteral("”");
    }
    return name;
}

QString MenuBarView::statusLine() const {
    return statusLine(desk_.phase(), desk_.jobTitle(), desk_.machineName(), computerName());
}

void MenuBarView::refresh() {
    // The line first: the menu measures the header's row again when the action's text changes.
    headerLine_->setText(statusLine());
    header_->setText(statusLine());
    header_->setToolTip(statusLine());
    // The switch exists only once this computer was connected; otherwise there is no gap for it.
    pause_->setVisible(desk_.connected());
    {
        const QSignalBlocker quiet(pause_);
        pause_->setChecked(desk_.preferences().flag(pausedKey).value_or(false));
    }
    const bool pulsing = MacStatusLabel::make(desk_.phase(), desk_.connected()).pulses && isVisible();
    if (pulsing && !pulse_->isActive()) pulse_->start();
    if (!pulsing) {
        pulse_->stop();
        pulsePhase_ = 0;
    }
    refreshIcon();
}

void MenuBarView::refreshIcon() {
    const MacStatusLabel label = MacStatusLabel::make(desk_.phase(), desk_.connected());
    QColor color = label.color(palette());
    if (label.pulses) {
        // 1 → 0.35 → 1 over one period.
        const qreal fade = 0.5 + 0.5 * std::cos(2 * M_PI * pulsePhase_);
        color = Color::withOpacity(color, 0.35 + 0.65 * fade);
    }
    header_->setIcon(symbolIcon(label.symbol, color));
    header_->setIconText(label.title);
    headerSymbol_->setPixmap(Glyphs::pixmap(label.symbol, 16, color, devicePixelRatioF()));
    headerSymbol_->setAccessibleName(label.title);
}

#include "moc_MenuBarView.cpp"
