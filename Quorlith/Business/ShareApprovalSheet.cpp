/*
 * Shows a share's summary in a window-modal card and turns the button pressed into one bool. Each
 * button first calls `decide` and then closes the sheet, so the caller hears the decision before
 * it can see the dialog finish.
 */
#include "Quorlith/Business/ShareApprovalSheet.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Each button's handler holds its own copy of `decide`, which may be empty; the buttons then just
// close the sheet.
ShareApprovalSheet::ShareApprovalSheet(QLShare share, std::function<void(bool)> decide, QWidget* parent)
    : QDialog(parent), share_(std::move(share)) {
    setObjectName(QStringLiteral("share.approve"));
    setWindowTitle(QStringLiteral("Approve this share"));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::WindowModal);
    resize(440, 260);
    QLSheetCard::dress(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLGlyph("hand.raised.fill", QLFont::title3(QFont::Bold).pixelSize(), false, this), 0, Qt::AlignVCenter);
    title->addWidget(new QLText(QStringLiteral("Approve this share"), QLFont::title3(QFont::Bold), QLText::Tone::primary, 1, this), 1);
    column->addLayout(title);
    // Reads share_, not the parameter, which was moved from in the initialiser list.
    auto* summary = new QLText(share_.summary, QLFont::body(), QLText::Tone::primary, 0, this);
    summary->setObjectName(QStringLiteral("share.approve.summary"));
    column->addWidget(summary);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Two large capsules sharing the width: the kit's glass, then its ink.
    const auto large = [](QLCapsuleButton* button) {
        button->setControlSize(QLControlSize::large);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    };
    auto* later = large(new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Not now"), this));
    later->setObjectName(QStringLiteral("share.approve.later"));
    later->setAccessibleName(QStringLiteral("Not now"));
    // "Not now" is a decision too (a decline); closing the sheet any other way sends nothing.
    connect(later, &QAbstractButton::clicked, this, [this, decide] {
        // reject() gives the same result code as Escape, so the dialog's result cannot tell a
        // decline from a plain close. Only this call with false does.
        if (decide) decide(false);
        reject();
    });
    auto* approve = large(new QLInkCapsuleButton(QStringLiteral("Approve"), this));
    approve->setObjectName(QStringLiteral("share.approve.ok"));
    approve->setAccessibleName(QStringLiteral("Approve"));
    connect(approve, &QAbstractButton::clicked, this, [this, decide] {
        if (decide) decide(true);
        accept();
    });
    // Equal stretch splits the width evenly: 440 less two margins of 24 and the gap of 12 leaves
    // 380, so about 190 for each button at the opening size.
    buttons->addWidget(later, 1);
    buttons->addWidget(approve, 1);
    column->addLayout(buttons);
}

#include "moc_ShareApprovalSheet.cpp"
