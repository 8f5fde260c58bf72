/*
 * Lets the user try a face shape and colour on a live preview and save them as the bot's look. The
 * unsaved choice is held as two strings, shape_ and color_: showing the sheet fills them from the
 * model, the pickers change them, and each change goes through refresh, which brings the preview,
 * pickers, Save button and note line in step. Saving hands both strings to the app model in a
 * coroutine that may outlast the sheet; a returned note keeps the sheet open and is shown, while
 * no note closes it.
 */
#include "Quorlith/Bots/BotLookSheet.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/LookPickers.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/BarButton.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

}

BotLookSheet::BotLookSheet(UiKit& kit, AppModel& model, Agent agent, QWidget* parent)
    : QDialog(parent), model_(model), agent_(std::move(agent)) {
    setObjectName(QStringLiteral("lookSheet"));
    setWindowTitle(QStringLiteral("My look"));
    QLSheetCard::dress(*this);
    resize(420, 560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* close = barButton("xmark", QStringLiteral("Close"), QStringLiteral("lookSheet.close"), this);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    bar->addStretch(1);
    bar->addWidget(new QLText(QStringLiteral("My look"), QLFont::headline(), QLText::Tone::primary, 1, this));
    bar->addStretch(1);
    auto* saveButton = barButton("checkmark", QStringLiteral("Save"), QStringLiteral("lookSheet.save"), this);
    save_ = saveButton;
    connect(saveButton, &QToolButton::clicked, this, &BotLookSheet::save);
    bar->addWidget(saveButton);
    outer->addLayout(bar);

    // The pickers take the keyboard; the sheet around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {16, 16, 16, 16}, .spacing = 16});
    QScrollArea* scroll = scrolled.area;
    QWidget* content = scrolled.content;
    QVBoxLayout* column = scrolled.column;

    // No look is set here: refresh later takes this input back from the view and replaces only its
    // look, so the size and behaviour flags chosen here stay in force.
    BotViewInput input;
    input.key = agent_.roleKey();
    input.size = 104;
    input.animated = true;
    input.tappable = true;
    input.playful = true;
    preview_ = new BotView(kit, input, content);
    preview_->setObjectName(QStringLiteral("lookSheet.face"));
    auto* previewRow = new QHBoxLayout;
    previewRow->setContentsMargins(0, 8, 0, 8);
    previewRow->addStretch(1);
    previewRow->addWidget(preview_);
    previewRow->addStretch(1);
    column->addLayout(previewRow);

    column->addWidget(new QLSectionHeader(QStringLiteral("Face"), std::nullopt, {}, content));
    shapes_ = new BotShapePicker(kit.haptics(), QString(), currentLook().hex, content);
    shapes_->setObjectName(QStringLiteral("lookSheet.shapes"));
    column->addWidget(shapes_);
    column->addSpacing(8);
    column->addWidget(new QLSectionHeader(QStringLiteral("Color"), std::nullopt, {}, content));
    colors_ = new BotColorPicker(kit.haptics(), QString(), content);
    colors_->setObjectName(QStringLiteral("lookSheet.colors"));
    column->addWidget(colors_);
    noteLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, content);
    noteLine_->setObjectName(QStringLiteral("lookSheet.note"));
    noteLine_->hide();
    column->addWidget(noteLine_);
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    connect(shapes_, &BotShapePicker::shapeChanged, this, &BotLookSheet::setShape);
    connect(colors_, &BotColorPicker::colorChanged, this, &BotLookSheet::setColor);
    // The choice itself is read from the model when the sheet is shown; this pass only brings the
    // widgets into step with each other before that.
    refresh();
}

BotLookSheet* BotLookSheet::present(UiKit& kit, AppModel& model, Agent agent, QWidget* host) {
    auto* sheet = new BotLookSheet(kit, model, std::move(agent), host);
    // The sheet is deleted once it closes, so the returned pointer is good only until then; a
    // caller that keeps it needs a guarded pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QLSheetCard::present(*sheet);
    return sheet;
}

// Stands in for the look sheet when there is no bot to edit: same object name, title and size, but
// only a close bar, with no model, pickers or save behind it.
QDialog* BotLookSheet::presentEmpty(QWidget* host) {
    auto* sheet = new QDialog(host);
    sheet->setObjectName(QStringLiteral("lookSheet"));
    sheet->setWindowTitle(QStringLiteral("My look"));
    QLSheetCard::dress(*sheet);
    sheet->resize(420, 560);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const FormSheetBar bar = makeCloseSheetBar(*sheet);
    bar.cancel->setObjectName(QStringLiteral("lookSheet.close"));
    outer->addWidget(bar.bar);
    outer->addStretch(1);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QLSheetCard::present(*sheet);
    return sheet;
}

// Asks the model each time instead of keeping a copy, so a look changed there meanwhile is picked
// up at the next fill or refresh.
BotLook BotLookSheet::currentLook() const {
    return model_.lookForKey(agent_.roleKey(), agent_.id);
}

// Turns a look's colour into the form the picker and the save use: the palette name when an entry
// has exactly the same hex, otherwise the hex itself. A look with "#12AB9F" and no such entry
// gives "#12AB9F", which previewLook recognises by its leading '#'.
QString BotLookSheet::colorChoice(const BotLook& look) {
    for (const BotPaletteEntry& entry : BotLook::palette()) {
        if (entry.hex == look.hex) return entry.name;
    }
    return look.hex;
}

BotLook BotLookSheet::previewLook() const {
    const BotLook current = currentLook();
    BotLook look;
    // A shape string that names no known shape falls back to the bot's current shape, just as an
    // unknown colour name below falls back to its current hex, so the preview has something to
    // draw.
    look.shape = botShapeKindFromString(shape_).value_or(current.shape);
    if (color_.startsWith(QLatin1Char('#'))) look.hex = color_;
    else if (const auto entry = BotLook::paletteEntry(color_)) look.hex = entry->hex;
    else look.hex = current.hex;
    return look;
}

void BotLookSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each show event starts again from the model's look, replacing any picks not yet saved.
    fill();
}

void BotLookSheet::fill() {
    const BotLook current = currentLook();
    shape_ = toString(current.shape);
    color_ = colorChoice(current);
    refresh();
}

void BotLookSheet::setShape(const QString& shape) {
    // refresh writes the shape back into the picker whose signal leads here; returning on an equal
    // value ends any such echo after one round.
    if (shape_ == shape) return;
    shape_ = shape;
    refresh();
}

void BotLookSheet::setColor(const QString& color) {
    if (color_ == color) return;
    color_ = color;
    refresh();
}

void BotLookSheet::refresh() {
    const BotLook look = previewLook();
    BotViewInput input = preview_->input();
    input.look = look;
    preview_->setInput(input);
    shapes_->setShape(shape_);
    // The shape picker gets the resolved hex, since color_ may be a palette name; the colour
    // picker gets color_ as it stands.
    shapes_->setHex(look.hex);
    colors_->setColor(color_);
    save_->setEnabled(!saving_);
    noteLine_->setText(note_.value_or(QString()));
    noteLine_->setVisible(note_.has_value());
}

void BotLookSheet::save() {
    if (saving_) return;
    // Set before refresh so that Save is disabled before the request starts; the check above also
    // stops a second save that arrives some other way. An earlier note stays visible until this
    // save answers.
    saving_ = true;
    refresh();
    runSave(this, &model_, agent_, shape_, color_);
}

// Works only from its parameters, which are copied into the coroutine's frame, because the sheet
// may be deleted while the save is awaited.
QCoro::Task<> BotLookSheet::runSave(QPointer<BotLookSheet> sheet, QPointer<AppModel> model, Agent agent, QString shape,
                                    QString color) {
    // The save belongs to the app model: it finishes (and rolls back on failure) even when the
    // sheet closed meanwhile.
    std::optional<QString> note;
    if (model) {
        AppModel* saving = model.data();
        note = co_await saving->saveIdentity(std::move(agent), std::move(shape), std::move(color));
    }
    // The sheet may have closed during the wait; the save is done by then and there is nothing
    // left to update.
    if (!sheet) co_return;
    sheet->note_ = note;
    // Cleared before refresh, which would otherwise leave Save disabled after a failed attempt and
    // block a retry.
    sheet->saving_ = false;
    sheet->refresh();
    Q_EMIT sheet->saveFinished();
    if (!sheet->note_) sheet->accept();
}
