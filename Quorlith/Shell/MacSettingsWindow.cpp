#include "Quorlith/Shell/MacSettingsWindow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Shell/PlaceholderScreen.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppContext.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QIcon tabIcon(SymbolName symbol) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(Glyphs::pixmap(symbol, 16, Color::ink(), ratio));
    return icon;
}

}

MacSettingsWindow::MacSettingsWindow(WindowController& window, QWidget* parent)
    : QWidget(parent, Qt::Window), window_(window) {
    setObjectName(QStringLiteral("settings.window"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(fixedWidth, fixedHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settings.tabs"));
    tabs_->setDocumentMode(true);
    layout->addWidget(tabs_);

    makePages();
    tabs_->setCurrentIndex(0);
    // A page made for one account must not outlive it, and one made signed out must become the
    // account's page once someone signs in.
    connect(&window_.context(), &AppContext::accountChanged, this, &MacSettingsWindow::makePages);
    // The tabs' symbols are drawn in the text colour: a switch of appearance draws them again.
    new AppearanceWatch(this, [this] {
        tabs_->setTabIcon(0, tabIcon("gearshape"));
        tabs_->setTabIcon(1, tabIcon("laptopcomputer"));
    });
}

void MacSettingsWindow::makePages() {
    const int current = tabs_->currentIndex();
    const bool hadKeyboard = isActiveWindow() && tabs_->currentWidget() && tabs_->currentWidget()->isAncestorOf(QApplication::focusWidget());
    const QList<QWidget*> old{tabs_->widget(0), tabs_->widget(1)};
    // The pages come from the settings and This Mac areas; a page its area could not make says why.
    const ScreenRegistry::ScreenMaker& generalPage = window_.screens().generalPage();
    QWidget* general = generalPage ? generalPage(window_, tabs_) : nullptr;
    const QString why = window_.account() ? PlaceholderScreen::unavailableLine : PlaceholderScreen::signedOutLine;
    if (!general) general = new PlaceholderScreen(QStringLiteral("Settings"), why, tabs_);
    general->setObjectName(QStringLiteral("settings.general"));
    const ScreenRegistry::ScreenMaker& thisMacPage = window_.screens().thisMacPage();
    QWidget* thisMac = thisMacPage ? thisMacPage(window_, tabs_) : nullptr;
    if (!thisMac) thisMac = new PlaceholderScreen(QStringLiteral("This Mac"), why, tabs_);
    thisMac->setObjectName(QStringLiteral("settings.thisMac"));
    for (QWidget* page : old)
        if (page) tabs_->removeTab(tabs_->indexOf(page));
    tabs_->insertTab(0, general, tabIcon("gearshape"), QStringLiteral("General"));
    tabs_->insertTab(1, thisMac, tabIcon("laptopcomputer"), QStringLiteral("This Mac"));
    tabs_->setCurrentIndex(qMax(current, 0));
    for (QWidget* page : old)
        if (page) retireWidget(page, tabs_->tabBar());
    if (hadKeyboard) tabs_->tabBar()->setFocus(Qt::OtherFocusReason);
}

MacSettingsWindow* MacSettingsWindow::open(QPointer<MacSettingsWindow>& window, WindowController& controller) {
    if (!window) {
        window = new MacSettingsWindow(controller);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Centred on the screen; a window manager that places windows itself may still move it.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window.data();
}

#include "moc_MacSettingsWindow.cpp"
