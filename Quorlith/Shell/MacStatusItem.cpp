#include "Quorlith/Shell/MacStatusItem.h"

#include "Quorlith/Stores/Computers/DeskModel.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Shell/CommandPalette.h"
#include "Quorlith/Shell/MacMainWindow.h"
#include "Quorlith/Shell/MacSettingsWindow.h"
#include "Quorlith/Shell/MacUpdater.h"
#include "Quorlith/Shell/QuickAsk.h"
#include "Quorlith/Shell/QuorlithCommands.h"
#include "Quorlith/Shell/QuorlithMacApp.h"
#include "Quorlith/Stores/AppContext.h"

#include <QCursor>
#include <QFile>
#include <QMenuBar>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include <cmath>

namespace {

constexpr qreal iconHeight = 18;
const QString iconResource = QStringLiteral(":/MenuBarIcon.svg");

// The image drawn in one colour, the way the desktop's panel draws its own symbols.
QPixmap iconPixmap(qreal ratio, const QColor& color) {
    if (QFile::exists(iconResource)) {
        QSvgRenderer svg(iconResource);
        const QSize size = MacStatusItem::iconSize(svg.defaultSize());
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
        return pixmap;
    }
    return Glyphs::pixmap("circle", iconHeight, color, ratio);
}

}

MacStatusItem::MacStatusItem(DeskStatus& desk, MacUpdater& updater, MenuBarView::Hooks hooks, QObject* parent)
    : QObject(parent), menu_(new MenuBarView(desk, updater, std::move(hooks))), tray_(new QSystemTrayIcon(this)) {
    tray_->setIcon(menuBarIcon());
    tray_->setToolTip(QStringLiteral("quorlith"));
    tray_->setContextMenu(menu_);
    // A plain click opens the same menu (the desktop shows the context menu on its own for the other
    // button).
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });
    new AppearanceWatch(this, [this] { tray_->setIcon(menuBarIcon()); });
    tray_->show();
}

MacStatusItem::~MacStatusItem() { delete menu_; }

QSize MacStatusItem::iconSize(const QSizeF& source) {
    // Halves round away from zero.
    const qreal width = std::round(source.width() / std::max<qreal>(source.height(), 1) * iconHeight);
    return {int(width), int(iconHeight)};
}

QIcon MacStatusItem::menuBarIcon() {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(iconPixmap(ratio, Color::ink()));
    return icon;
}

void installShellChrome(QuorlithMacApp& app) {
    installWindowChrome(app);
    installDesktopChrome(app);
}

void installWindowChrome(QuorlithMacApp& app) {
    QuorlithCommands::Hooks commands;
    commands.openSettings = [&app] { app.openSettings(); };
    commands.requestQuit = [&app] { app.requestQuit(); };
    QuorlithCommands::install(*app.mainWindow().menuBar(), app.updater(), app.context().notices(), commands);

    QObject::connect(&app, &QuorlithMacApp::quickAskRequested, &app.quickAsk(), &QuickAsk::toggle);
}

void installDesktopChrome(QuorlithMacApp& app) {
    app.quickAsk().registerHotKey();

    MenuBarView::Hooks tray;
    tray.openMainWindow = [&app] { app.showMainWindow(); };
    tray.quickAsk = [&app] { app.quickAsk().show(); };
    tray.requestQuit = [&app] { app.requestQuit(); };
    tray.refreshPermissions = [&app] { app.context().deskModel().refreshPermissions(); };
    new MacStatusItem(app.desk(), app.updater(), tray, &app);

    app.updater().start();
}

#include "moc_MacStatusItem.cpp"
