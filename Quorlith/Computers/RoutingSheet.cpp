/*
 * Frames a given editor as a window-modal dialog of fixed size with a "Done" button below it; the
 * button and the Return keys both end it through accept().
 */
#include "Quorlith/Computers/RoutingSheet.h"

#include "Quorlith/Design/QLCapsuleButton.h"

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
    if (editor) {
        // The sheet becomes the editor's parent, so Qt deletes the editor along with it.
        editor->setParent(this);
        column->addWidget(editor, 1);
    } else {
        column->addStretch(1);
    }
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(14, 14, 14, 14);
    bottom->addStretch(1);
    auto* done = new QLInkCapsuleButton(QStringLiteral("Done"), this);
    done->setObjectName(name + QStringLiteral("Done"));
    bottom->addWidget(done);
    column->addLayout(bottom);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
}

// Gets the keys the focused child did not take. Those other than Return and Enter go on to
// QDialog, where Escape rejects the sheet.
void RoutingSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_RoutingSheet.cpp"
