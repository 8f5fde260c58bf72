/*
 * Builds the widgets the connect sheets share and updates them in place. Most builders return a
 * row without a parent, which the caller then puts in a layout or form section. The setters keep
 * no record of what was built: they find the parts again by type or object name, so a builder's
 * structure and names must stay in step with its setter. KeyboardHold works in a pair of moments,
 * noting the focus when made and settling it when destroyed, with the KeyboardPlace carrying the
 * result from one state change to the next.
 */
#include "Quorlith/Computers/ConnectSheetParts.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>

MiddleCutLine::MiddleCutLine(const QString& text, const QFont& font, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
    setFont(font);
    // Any width will do: the text is cut to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(text);
}

void MiddleCutLine::setText(const QString& text) {
    // Setting the same text again costs no layout or repaint. An empty text leaves the accessible
    // name empty too, so it passes this check each time.
    if (text == full_ && !accessibleName().isEmpty()) return;
    full_ = text;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

// Cut afresh from the present width on each call, so a resize needs no stored text to be brought
// up to date.
QString MiddleCutLine::shown() const { return fontMetrics().elidedText(full_, Qt::ElideMiddle, width()); }

QSize MiddleCutLine::sizeHint() const { return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()}; }

// A minimum width of 0 lets a layout squeeze the line below its full text, which sizeHint()
// reports.
QSize MiddleCutLine::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void MiddleCutLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
}

QWidget* ConnectSheetParts::pathLabel(SymbolName symbol, const QString& path, const QFont& font, const QString& objectName) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* glyph = new QLGlyph(symbol, 15, false, row);
    glyph->setColor(Color::ink());
    layout->addWidget(glyph, 0, Qt::AlignVCenter);
    auto* words = new MiddleCutLine(path, font, [] { return Color::ink(); }, row);
    words->setObjectName(objectName);
    layout->addWidget(words, 1);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->setAccessibleName(path);
    return row;
}

QVBoxLayout* ConnectSheetParts::frame(QDialog* sheet, const QString& title) {
    sheet->setWindowTitle(title);
    sheet->setMinimumSize(520, 560);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 12, 0, 12);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 0);
    auto* heading = new QLText(title, QLFont::headline(), QLText::Tone::primary, 1, sheet);
    heading->setObjectName(QStringLiteral("sheet.title"));
    // The title and "Done" centred on the one line.
    bar->addWidget(heading, 1, Qt::AlignVCenter);
    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, sheet);
    done->setObjectName(QStringLiteral("sheet.done"));
    QObject::connect(done, &QAbstractButton::clicked, sheet, &QDialog::accept);
    bar->addWidget(done, 0, Qt::AlignVCenter);
    outer->addLayout(bar);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the content all the height the title bar leaves.
    outer->addLayout(content, 1);
    return content;
}

// setLabel() later looks for the first glyph and the first text inside this row, so it should hold
// just one of each.
QWidget* ConnectSheetParts::label(SymbolName symbol, const QString& text, std::optional<QColor> color, const QString& objectName) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* glyph = new QLGlyph(symbol, 15, false, row);
    glyph->setColor(color.value_or(Color::inkSecondary()));
    // Aligned to the top, so the symbol stays by the first line when the text runs over several.
    layout->addWidget(glyph, 0, Qt::AlignTop);
    auto* words = new QLText(text, QLFont::body(), QLText::Tone::secondary, 0, row);
    words->setObjectName(objectName);
    words->setColor(color.value_or(Color::inkSecondary()));
    layout->addWidget(words, 1);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

// Passing no colour goes back to the secondary one and does not keep the last: a green label set
// again without a colour turns grey.
void ConnectSheetParts::setLabel(QWidget* label, SymbolName symbol, const QString& text, std::optional<QColor> color) {
    if (auto* glyph = label->findChild<QLGlyph*>()) {
        glyph->setName(symbol);
        glyph->setColor(color.value_or(Color::inkSecondary()));
    }
    if (auto* words = label->findChild<QLText*>()) {
        words->setText(text);
        words->setColor(color.value_or(Color::inkSecondary()));
    }
}

QList<QWidget*> ConnectSheetParts::steps(const QStringList& texts) {
    static const SymbolName numbers[] = {SymbolName("1.circle"), SymbolName("2.circle"), SymbolName("3.circle")};
    QList<QWidget*> rows;
    // The bound of 3 matches the numbers array. Given five texts, this makes three rows and drops
    // the last two.
    for (qsizetype i = 0; i < texts.size() && i < 3; ++i) {
        QWidget* row = label(numbers[i], texts.at(i), Color::ink(), QStringLiteral("sheet.step"));
        rows.append(row);
    }
    return rows;
}

QWidget* ConnectSheetParts::shareButton(std::function<QString()> text, const QString& objectName) {
    auto* share = new QLTextButton(QStringLiteral("Share"), QLTextButtonStyle{});
    share->setObjectName(objectName);
    QObject::connect(share, &QAbstractButton::clicked, share, [text = std::move(text)] { copy(text()); });
    return share;
}

void ConnectSheetParts::copy(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QLabel* ConnectSheetParts::codeText(const QString& text, const QString& objectName) {
    auto* code = new QLabel(text);
    code->setObjectName(objectName);
    // Plain text keeps characters such as < and & in a command as they are, where QLabel might
    // otherwise take them for markup.
    code->setTextFormat(Qt::PlainText);
    code->setWordWrap(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font = QLFont::sizedLike(font, QLFont::footnote());
    code->setFont(font);
    code->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return code;
}

// Accepts a null section, and searches at any depth, while setFooter() looks at direct children
// only.
void ConnectSheetParts::tintFooter(QWidget* section, const QColor& color) {
    if (!section) return;
    if (auto* footer = section->findChild<QLText*>(QStringLiteral("sectionFooter"))) footer->setColor(color);
}

QLForm* ConnectSheetParts::form(QVBoxLayout* host) {
    auto* form = new QLForm;
    host->addWidget(form);
    return form;
}


void ConnectSheetParts::setFooter(QWidget* section, const std::optional<QString>& text, std::optional<QColor> color) {
    auto* note = section->findChild<QLText*>(QStringLiteral("sectionFooter"), Qt::FindDirectChildrenOnly);
    if (!note) return;
    // An empty text counts as no text: both hide the footer and close the space above it.
    const bool shown = text && !text->isEmpty();
    note->setText(text.value_or(QString()));
    note->setColor(color);
    note->setVisible(shown);
    // The space above the footer goes with it, so a section without words ends at its last row.
    QLayout* layout = section->layout();
    // indexOf() gives -1 when the note is not in this layout, and at 0 nothing stands before it;
    // both skip the spacer.
    if (const int at = layout->indexOf(note); at > 0)
        if (QSpacerItem* space = layout->itemAt(at - 1)->spacerItem()) {
            space->changeSize(0, shown ? 6 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            // A changed spacer size takes effect only once the layout is invalidated.
            layout->invalidate();
        }
}

KeyedRows* ConnectSheetParts::keyedRows(bool divided, int spacing) {
    KeyedRows::Look look;
    look.spacing = spacing;
    look.dividerInset = divided ? 0 : -1;
    auto* rows = new KeyedRows(look);
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return rows;
}

// Adds to the margins already there, so call it once per row: a second call would turn 6 above and
// below into 12.
void ConnectSheetParts::padAsFormRow(QWidget* row) {
    // What a form's row slot gives its row (QLForm::addSection): the content centred in at least 44.
    if (QLayout* layout = row->layout()) {
        const QMargins margins = layout->contentsMargins();
        layout->setContentsMargins(margins.left(), margins.top() + 6, margins.right(), margins.bottom() + 6);
        layout->setAlignment(Qt::AlignVCenter);
    }
    // The minimum height includes the margins: 44 for the content plus 6 above and 6 below makes
    // 56.
    row->setMinimumHeight(44 + 12);
}

// Does nothing until the rows stand in a slot named "formRow". Clearing the slot's own margins and
// height keeps the padding from being counted twice, once by the slot and once by padAsFormRow().
void ConnectSheetParts::keyedRow(KeyedRows* rows) {
    QWidget* slot = rows->parentWidget();
    if (!slot || slot->objectName() != QLatin1String("formRow")) return;
    slot->layout()->setContentsMargins(0, 0, 0, 0);
    slot->setMinimumHeight(0);
}

namespace {

// Visibility is asked relative to the page, so a control counts as visible even before the sheet
// itself is shown, as when state is applied in a constructor.
bool takesKeyboard(const QWidget* widget, const QWidget* page) { return widget->isEnabled() && widget->isVisibleTo(page); }

}

ConnectSheetParts::KeyboardHold::KeyboardHold(QWidget* page, KeyboardPlace& place) : page_(page), place_(place) {
    QWidget* focus = page->focusWidget();
    if (focus && takesKeyboard(focus, page)) before_ = focus;
}

// Settles one state change. Say a field is disabled and focus passes to "Done": the field becomes
// owner and "Done" the heir. If a later change enables the field while "Done" still has the focus,
// the field gets it back; if the focus is elsewhere by then, the place is forgotten.
ConnectSheetParts::KeyboardHold::~KeyboardHold() {
    QWidget* now = page_->focusWidget();
    // This change took the keyboard from the control that held it: Qt moved it on (or nowhere).
    if (before_ && !takesKeyboard(before_, page_)) {
        place_ = {before_, now};
        return;
    }
    if (!place_.owner) return;
    if (now != place_.heir) {
        place_ = {};  // the person has put the keyboard somewhere since
        return;
    }
    // While the owner still cannot take the keyboard, the place is kept for the next change.
    if (takesKeyboard(place_.owner, page_)) {
        place_.owner->setFocus(Qt::OtherFocusReason);
        place_ = {};
    }
}

#include "moc_ConnectSheetParts.cpp"
