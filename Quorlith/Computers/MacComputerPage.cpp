#include "Quorlith/Computers/MacComputerPage.h"

#include "Quorlith/Computers/DeskSheet.h"
#include "Quorlith/Computers/ThisMacPermissionsSection.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Shell/PlaceScreen.h"
#include "Quorlith/Shell/WindowController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

MacComputerPage::MacComputerPage(DeskNeeds needs, const Root& root, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("computer.page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 10, 16, 10);
    toolbar->addStretch(1);
    auto* thisMac = new QLOutlineCapsuleButton(QStringLiteral("This Mac"), this);
    const SymbolName laptop("laptopcomputer");
    thisMac->setSymbol(laptop);
    thisMac->setObjectName(QStringLiteral("computer.thisMac.open"));
    thisMac->setToolTip(QStringLiteral("What your bots can use on this computer"));
    thisMac_ = thisMac;
    toolbar->addWidget(thisMac_);
    column->addLayout(toolbar);

    root_ = root ? root(needs_, this) : nullptr;
    if (!root_) root_ = unbuiltRoot(needs_, this);
    column->addWidget(root_, 1);

    connect(thisMac_, &QAbstractButton::clicked, this, &MacComputerPage::openThisMac);
}

QWidget* MacComputerPage::unbuiltRoot(const DeskNeeds& needs, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("computer.root"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    column->addWidget(new QLText(QStringLiteral("Computer"), QLFont::title2(QFont::Bold), QLText::Tone::primary, 1, page));
    auto* line = new QLText(PlaceScreen::notBuilt, QLFont::body(), QLText::Tone::secondary, 0, page);
    line->setObjectName(QStringLiteral("computer.notBuilt"));
    column->addWidget(line);
    column->addSpacing(20);
    column->addWidget(new ThisMacPermissionsSection(needs, page));
    column->addStretch(1);
    return page;
}

DeskSheet* MacComputerPage::sheet() const { return sheet_.data(); }

void MacComputerPage::openThisMac() {
    if (sheet_) return;
    auto* sheet = new DeskSheet(needs_, this);
    sheet_ = sheet;
    if (needs_.window.account()) {
        needs_.window.presentSheet(sheet, this);
    } else {
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    }
}

#include "moc_MacComputerPage.cpp"
