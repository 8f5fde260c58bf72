/*
 * Builds the window around one controller and one root view, and hides it on close, so the same
 * views serve the next showAndRaise().
 */
#include "Quorlith/Shell/MacMainWindow.h"

#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Shell/MacRootView.h"
#include "Quorlith/Shell/WindowController.h"

#include <QCloseEvent>

MacMainWindow::MacMainWindow(AppContext& context, ScreenParts parts, QWidget* parent)
    : QMainWindow(parent), controller_(new WindowController(context, parts, this)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("quorlith"));
    resize(defaultWidth, defaultHeight);
    setMinimumSize(minimumWidth, minimumHeight);
    // The controller and this object must exist before the root view, which takes both by
    // reference. All three are children of the window.
    auto* web = new WebAuthSession(this);
    controller_->setWebAuth(web);
    root_ = new MacRootView(*controller_, *web, this);
    setCentralWidget(root_);
}

MacMainView* MacMainWindow::mainView() const { return root_->mainView(); }

void MacMainWindow::showAndRaise() {
    // A plain show() would leave a minimized window minimized.
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

void MacMainWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; the application lives on in the tray.
    event->ignore();
    hide();
}

#include "moc_MacMainWindow.cpp"
