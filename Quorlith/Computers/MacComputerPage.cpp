/*
 * Stacks a toolbar button, a warning line and the computer view in one column, and opens the desk
 * sheet from the button. The warning line follows the desk model's change signal. The sheet goes
 * through the window when there is an account and is otherwise presented directly as a card, while
 * sheet_ keeps a second one from opening.
 */
#include "Quorlith/Computers/MacComputerPage.h"

#include "Quorlith/Computers/ComputerView.h"
#include "Quorlith/Computers/DeskSheet.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Stores/Computers/DeskModel.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

MacComputerPage::MacComputerPage(DeskNeeds needs, QWidget* parent)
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

    // A finished job's result this computer could not keep on its disk: said here too, as work waits
    // behind it.
    auto* problem = new QWidget(this);
    problem->setObjectName(QStringLiteral("computer.resultProblem"));
    auto* problemLine = new QHBoxLayout(problem);
    problemLine->setContentsMargins(16, 0, 16, 10);
    problemLine->setSpacing(6);
    auto* mark = new QLGlyph("exclamationmark.triangle", 14, false, problem);
    mark->setColor(Color::caution());
    auto* problemText = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, problem);
    problemText->setObjectName(QStringLiteral("computer.resultProblem.text"));
    problemText->setColor(Color::caution());
    problemLine->addWidget(mark, 0, Qt::AlignTop);
    problemLine->addWidget(problemText, 1);
    column->addWidget(problem);
    auto showProblem = [problem, problemText, desk = &needs_.desk] {
        const std::optional<QString>& text = desk->resultProblem();
        problemText->setText(text.value_or(QString()));
        // The presence of a text decides, not its length: an empty optional hides the whole line
        // with its mark.
        problem->setVisible(text.has_value());
    };
    // Called once by hand, since the signal connected next reports only later changes.
    showProblem();
    // The warning widget is the connection's context, so the slot is dropped along with the
    // widgets it writes to.
    connect(&needs_.desk, &DeskModel::changed, problem, showProblem);

    root_ = new ComputerView(needs_, this);
    column->addWidget(root_, 1);

    connect(thisMac_, &QAbstractButton::clicked, this, &MacComputerPage::openThisMac);
}

DeskSheet* MacComputerPage::sheet() const { return sheet_.data(); }

void MacComputerPage::openThisMac() {
    // The guarded pointer turns null when the sheet is destroyed, which lets the next press build
    // a new one.
    if (sheet_) return;
    auto* sheet = new DeskSheet(needs_, this);
    sheet_ = sheet;
    if (needs_.window.account()) {
        needs_.window.presentSheet(sheet, this);
    } else {
        // Without this a closed sheet would live on as a child of the page, sheet_ would stay set
        // and the button would do nothing.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QLSheetCard::present(*sheet);
    }
}

#include "moc_MacComputerPage.cpp"
