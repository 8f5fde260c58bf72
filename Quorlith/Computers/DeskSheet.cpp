/*
 * Puts the page and a Done button into a window-modal dialog of fixed size. The page takes all the
 * spare height, and the button and the Return key both end in accept().
 */
#include "Quorlith/Computers/DeskSheet.h"

#include "Quorlith/Computers/DeskView.h"
#include "Quorlith/Design/QLCapsuleButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

DeskSheet::DeskSheet(DeskNeeds needs, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("mac.sheet"));
    setWindowTitle(QStringLiteral("This Mac"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The needs are moved into the page, which is the one to use them from here on, so `needs`
    // must not be read after this line.
    page_ = new DeskView(std::move(needs), this);
    column->addWidget(page_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(14, 14, 14, 14);
    bottom->addStretch(1);
    auto* done = new QLInkCapsuleButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("mac.sheet.done"));
    bottom->addWidget(done);
    column->addLayout(bottom);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
}

void DeskSheet::keyPressEvent(QKeyEvent* event) {
    // A key the page's controls left over: Return is "Done".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // Other keys keep QDialog's own handling, such as Escape rejecting the dialog.
    QDialog::keyPressEvent(event);
}

#include "moc_DeskSheet.cpp"
