#include "Quorlith/Computers/RoutingSheet.h"

#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Shell/PlaceScreen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

RoutingSheet::RoutingSheet(QWidget* editor, const QString& name, QWidget* parent) : QDialog(parent) {
    setObjectName(name + QStringLiteral("Sheet"));
    setWindowTitle(QStringLiteral("Which AI runs where"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(640, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!editor) editor = unbuiltEditor();
    editor->setParent(this);
    column->addWidget(editor, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(14, 14, 14, 14);
    bottom->addStretch(1);
    auto* done = new QLInkCapsuleButton(QStringLiteral("Done"), this);
    done->setObjectName(name + QStringLiteral("Done"));
    bottom->addWidget(done);
    column->addLayout(bottom);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
}

void RoutingSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Until the models' area gives its editor: the title and the line every unbuilt screen shows.
QWidget* RoutingSheet::unbuiltEditor() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new QLText(QStringLiteral("Which AI runs where"), QLFont::title2(QFont::Bold), QLText::Tone::primary, 1, page));
    column->addWidget(new QLText(PlaceScreen::notBuilt, QLFont::body(), QLText::Tone::secondary, 0, page));
    column->addStretch(1);
    return page;
}

#include "moc_RoutingSheet.cpp"
