#include "Quorlith/Computers/ThisMacPermissionsSection.h"

#include "Quorlith/Computers/DeskSheet.h"
#include "Quorlith/Computers/DeskTexts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Stores/Computers/DeskModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

ThisMacPermissionsSection::ThisMacPermissionsSection(DeskNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("computer.thisMac"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QLabel(QStringLiteral("This Mac"), this);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setFont(QLFont::headline());
    header->setMinimumHeight(28);
    column->addWidget(header);

    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    const QLScaledGlyph scaled{20, QFont::Normal, 1.4, false};
    glyph_ = new QLGlyph("checkmark.circle.fill", scaled.size(), false, content);
    glyph_->setFixedWidth(28);
    line->addWidget(glyph_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* title = new QLText(QStringLiteral("Computer permissions"), QLFont::body(), QLText::Tone::primary, 1, content);
    title->setObjectName(QStringLiteral("computer.permissions.title"));
    sentence_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, content);
    sentence_->setObjectName(QStringLiteral("computer.permissions.sentence"));
    words->addWidget(title);
    words->addWidget(sentence_);
    line->addLayout(words, 1);
    // The disclosure mark at the footnote size, in its semibold weight.
    auto* chevron = new QLGlyph("chevron.right", QLFont::footnote(QFont::DemiBold).pixelSize(), false, content);
    chevron->setColor(Color::tertiary());
    // The glyphs take the colours of a new appearance.
    new AppearanceWatch(this, [this, chevron] {
        chevron->setColor(Color::tertiary());
        update();
    });
    line->addWidget(chevron, 0, Qt::AlignVCenter);
    row_ = new QLRowButton(content, this);
    row_->setObjectName(QStringLiteral("computer.permissions"));
    row_->setAccessibleName(QStringLiteral("Computer permissions"));
    column->addWidget(row_);

    auto* footer = new QLText(QStringLiteral("Screen Recording, Files and folders and Accessibility let me work on this computer."),
                              QLFont::footnote(), QLText::Tone::secondary, 0, this);
    footer->setObjectName(QStringLiteral("sectionFooter"));
    column->addWidget(footer);

    refresh_ = new QTimer(this);
    refresh_->setInterval(refreshMs);
    connect(refresh_, &QTimer::timeout, this, [this] { needs_.desk.refreshPermissions(); });
    connect(row_, &QAbstractButton::clicked, this, &ThisMacPermissionsSection::open);
    connect(&needs_.desk, &DeskModel::changed, this, &ThisMacPermissionsSection::update);
    update();
}

QString ThisMacPermissionsSection::sentence() const { return sentence_->text(); }

bool ThisMacPermissionsSection::allAllowed() const { return needs_.desk.missingPermissions().isEmpty(); }

void ThisMacPermissionsSection::update() {
    const QStringList missing = needs_.desk.missingPermissions();
    sentence_->setText(DeskTexts::permissionsSentence(missing));
    if (missing.isEmpty()) {
        glyph_->setName("checkmark.circle.fill");
        glyph_->setColor(Color::positive());
    } else {
        glyph_->setName("exclamationmark.circle");
        glyph_->setColor(Color::caution());
    }
}

DeskSheet* ThisMacPermissionsSection::sheet() const { return sheet_.data(); }

void ThisMacPermissionsSection::open() {
    if (sheet_) return;
    auto* sheet = new DeskSheet(needs_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    if (needs_.window.account()) needs_.window.presentSheet(sheet, this);
    else QLSheetCard::present(*sheet);
}

void ThisMacPermissionsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (refresh_->isActive()) return;
    needs_.desk.refreshPermissions();
    refresh_->start();
}

void ThisMacPermissionsSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_->stop();
}

#include "moc_ThisMacPermissionsSection.cpp"
