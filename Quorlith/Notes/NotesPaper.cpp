/*
 * Gives a page the paper and ink colours and keeps them current: an AppearanceWatch made on the
 * page paints its palette again when the desktop's appearance changes.
 */
#include "Quorlith/Notes/NotesPaper.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace {
void paint(QWidget* page) {
    // Starts from the page's own palette, so the roles not set here keep their colours.
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Color::paper());
    palette.setColor(QPalette::Base, Color::paper());
    palette.setColor(QPalette::WindowText, Color::ink());
    palette.setColor(QPalette::Text, Color::ink());
    page->setPalette(palette);
}
}

void NotesPaper::apply(QWidget* page) {
    page->setAutoFillBackground(true);
    paint(page);
    QPointer<QWidget> guarded(page);
    // paint() asks for the colours anew on each call, which lets the repaint follow the change.
    new AppearanceWatch(page, [guarded] {
        if (guarded) paint(guarded);
    });
}

void NotesPaper::plainMenuButton(QToolButton* button) {
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
}

QIcon NotesPaper::glyph(SymbolName name) {
    return QIcon(Glyphs::pixmap(name, 16, Color::ink(), qApp->devicePixelRatio()));
}
