#include "Quorlith/Design/QLForm.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/KitAccessibility.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>

#include <cmath>

namespace {

// The page under the form's column, painted in the page colour so it follows the appearance. It
// holds the column at most 680 wide, centred.
class FormPage final : public QWidget {
public:
    explicit FormPage(QWidget* column) : column_(column) {
        column->setParent(this);
        // The scroll area asks a page without a layout for its height at the viewport's width only when
        // the size policy says it has one; otherwise it takes the minimum (the height at the widest
        // column) and a narrower column is cut short at the bottom.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The column's content changed after it was laid out (a row appeared, a text grew): its height at
    // this width changes with it, and the scroll area asks again.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            placeColumn();
            updateGeometry();
        }
        return QWidget::event(event);
    }

    QSize sizeHint() const override { return column_->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, columnHeight(QLForm::maximumColumnWidth)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return columnHeight(qMin(width, QLForm::maximumColumnWidth)); }

protected:
    void resizeEvent(QResizeEvent*) override { placeColumn(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::paper());
    }

private:
    void placeColumn() {
        const int width = qMin(this->width(), QLForm::maximumColumnWidth);
        column_->setGeometry((this->width() - width) / 2, 0, width, qMax(height(), columnHeight(width)));
    }
    int columnHeight(int width) const {
        return column_->hasHeightForWidth() ? column_->heightForWidth(width) : column_->sizeHint().height();
    }
    QWidget* column_;
};

// A label that assistive technology announces as a heading (the kit's accessibility factory knows
// it by its class name).
class HeadingLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Left and Right step through a picker's choices as Up and Down do, the way a row of segments
// answers the arrows; a control with its list open keeps its own keys.
class PickerArrows final : public QObject {
public:
    explicit PickerArrows(QComboBox* control) : QObject(control), control_(control) { control->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        int step = 0;
        if (key->key() == Qt::Key_Left) step = -1;
        else if (key->key() == Qt::Key_Right) step = 1;
        if (step == 0) return false;
        if (control_->layoutDirection() == Qt::RightToLeft) step = -step;
        const int next = control_->currentIndex() + step;
        if (next >= 0 && next < control_->count()) control_->setCurrentIndex(next);
        return true;
    }

private:
    QComboBox* control_;
};

// Colours a plain label in a tone now and whenever the appearance changes.
void keepColoured(QLabel* label, QLText::Tone tone) {
    auto apply = [label, tone] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QLText::toneColor(tone));
        label->setPalette(palette);
    };
    apply();
    new AppearanceWatch(label, apply);
}

}

QLForm::QLForm(QWidget* parent) : QScrollArea(parent), column_(new QWidget), sectionsLayout_(new QVBoxLayout(column_)) {
    setFrameShape(QFrame::NoFrame);
    // The form only scrolls: Tab goes to its controls, and the area follows the one in focus. As a
    // stop of its own it would be a nameless place that does nothing.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    column_->setObjectName(QStringLiteral("formColumn"));
    auto* page = new FormPage(column_);

    sectionsLayout_->setContentsMargins(sidePadding, 16, sidePadding, 16);
    sectionsLayout_->setSpacing(sectionSpacing);
    sectionsLayout_->addStretch(1);
    setWidget(page);

    applyTint();
    new AppearanceWatch(this, [this] { applyTint(); });
}

void QLForm::applyTint() {
    // Controls inside take ink as their accent colour.
    QPalette palette = column_->palette();
    palette.setColor(QPalette::Highlight, Color::ink());
    palette.setColor(QPalette::HighlightedText, Color::paper());
    column_->setPalette(palette);
}

QList<QWidget*> QLForm::sections() const {
    QList<QWidget*> found;
    for (int i = 0; i < sectionsLayout_->count(); ++i)
        if (QWidget* widget = sectionsLayout_->itemAt(i)->widget()) found.append(widget);
    return found;
}

void QLForm::showRow(QWidget* row, bool shown) {
    QWidget* slot = row->parentWidget();
    if (!slot || slot->objectName() != QLatin1String("formRow") || !slot->parentWidget() || !slot->parentWidget()->layout()) return;
    slot->setVisible(shown);
    tidyHairlines(slot->parentWidget());
}

bool QLForm::tidyHairlines(QWidget* section) {
    QLayout* layout = section->layout();
    if (!layout) return false;
    // A hairline shows when a shown row stands on each side of it.
    QWidget* pending = nullptr;
    bool anyShown = false;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget) continue;
        if (widget->objectName() == QLatin1String("formRow")) {
            if (widget->isHidden()) continue;
            if (pending) pending->show();
            pending = nullptr;
            anyShown = true;
        } else if (qobject_cast<QLRowDivider*>(widget)) {
            widget->hide();
            if (anyShown && !pending) pending = widget;
        }
    }
    return anyShown;
}

QWidget* QLForm::addSection(const std::optional<QString>& header, const QList<QWidget*>& rows,
                            const std::optional<QString>& footer) {
    auto* section = new QWidget(column_);
    section->setObjectName(QStringLiteral("formSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (header && !header->isEmpty()) {
        KitAccessibility::install();
        auto* title = new HeadingLabel(*header);
        title->setObjectName(QStringLiteral("sectionHeader"));
        title->setFont(QLFont::headline());
        title->setTextFormat(Qt::PlainText);
        title->setMinimumHeight(28);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        keepColoured(title, QLText::Tone::primary);
        layout->addWidget(title);
        layout->addSpacing(4);
    }

    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* slot = new QWidget;
        slot->setObjectName(QStringLiteral("formRow"));
        auto* slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 6, 0, 6);
        slotLayout->setSpacing(0);
        slot->setMinimumHeight(44 + 12);
        slotLayout->addWidget(rows[i], 1, Qt::AlignLeft | Qt::AlignVCenter);
        // Rows that want the width take it; others sit at the leading edge.
        if (rows[i]->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
            slotLayout->setAlignment(rows[i], Qt::AlignVCenter);
        for (auto* field : rows[i]->findChildren<QLineEdit*>()) field->setFrame(false);
        if (auto* field = qobject_cast<QLineEdit*>(rows[i])) field->setFrame(false);
        for (auto* field : rows[i]->findChildren<QTextEdit*>()) field->setFrameShape(QFrame::NoFrame);
        for (auto* field : rows[i]->findChildren<QPlainTextEdit*>()) field->setFrameShape(QFrame::NoFrame);
        // A text box that is the row itself is a row of the form too, with no box of its own.
        if (auto* field = qobject_cast<QTextEdit*>(rows[i])) field->setFrameShape(QFrame::NoFrame);
        if (auto* field = qobject_cast<QPlainTextEdit*>(rows[i])) field->setFrameShape(QFrame::NoFrame);
        layout->addWidget(slot);
        if (i < rows.size() - 1) layout->addWidget(new QLRowDivider(0));
    }

    if (footer && !footer->isEmpty()) {
        layout->addSpacing(6);
        auto* note = new QLText(*footer, QLFont::footnote(), QLText::Tone::secondary, 0);
        note->setObjectName(QStringLiteral("sectionFooter"));
        layout->addWidget(note);
    }

    sectionsLayout_->insertWidget(sectionsLayout_->count() - 1, section);
    return section;
}

QLPicker::QLPicker(const QString& title, const QList<Choice>& choices, const QVariant& selection, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title)), control_(new QComboBox) {
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("pickerTitle"));
    control_->setObjectName(QStringLiteral("pickerControl"));
    control_->setAccessibleName(title);
    title_->setBuddy(control_);
    new PickerArrows(control_);
    for (const Choice& choice : choices) control_->addItem(choice.text, choice.value);
    setSelection(selection);

    applyTint();
    new AppearanceWatch(this, [this] { applyTint(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title_, 0, Qt::AlignBaseline);
    layout->addSpacing(8);
    layout->addStretch(1);
    layout->addWidget(control_, 0, Qt::AlignBaseline);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    connect(control_, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT selectionChanged(this->selection()); });
}

void QLPicker::setTint(std::function<QColor()> tint) {
    tint_ = std::move(tint);
    applyTint();
}

void QLPicker::applyTint() {
    const QColor tint = tint_ ? tint_() : Color::inkSecondary();
    QPalette palette = control_->palette();
    palette.setColor(QPalette::ButtonText, tint);
    palette.setColor(QPalette::Text, tint);
    control_->setPalette(palette);
}

QVariant QLPicker::selection() const { return control_->currentData(); }

void QLPicker::setSelection(const QVariant& value) {
    const int index = control_->findData(value);
    if (index >= 0) control_->setCurrentIndex(index);
}

QLSectionHeader::QLSectionHeader(const QString& title, const std::optional<QString>& trailing, std::function<void()> action,
                                 QWidget* parent)
    : QWidget(parent) {
    KitAccessibility::install();
    title_ = new HeadingLabel(title);
    title_->setObjectName(QStringLiteral("sectionHeaderTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(QLFont::headline());
    keepColoured(title_, QLText::Tone::primary);
    setMinimumHeight(28);
    title_->setParent(this);
    if (trailing) {
        if (action) {
            button_ = new QLTextButton(*trailing, {true, QLFont::subheadline()}, this);
            button_->setObjectName(QStringLiteral("sectionHeaderAction"));
            connect(button_, &QAbstractButton::clicked, this, [action] { action(); });
        } else {
            note_ = new QLText(*trailing, QLFont::subheadline(), QLText::Tone::secondary, 1, this);
            note_->setObjectName(QStringLiteral("sectionHeaderNote"));
        }
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* QLSectionHeader::trailingWidget() const {
    if (button_) return button_;
    return note_;
}

namespace {

// Where a one-line text widget of `height` draws its baseline: a label and a text button centre the
// line in their height; the kit's text draws it at the top of a line box of the font's line spacing.
qreal baselineIn(const QWidget* widget, const QFont& font, int height) {
    const QFontMetricsF metrics(font);
    const qreal box = qobject_cast<const QLText*>(widget) ? metrics.lineSpacing() : height;
    // Glyphs are drawn on whole pixels down the page: the baseline as it lands.
    return std::round((box - metrics.height()) / 2 + metrics.ascent());
}

QFont textFont(const QWidget* widget) {
    if (const auto* note = qobject_cast<const QLText*>(widget)) return note->textFont();
    // The trailing button's words are in the subheadline it was made with.
    if (qobject_cast<const QLTextButton*>(widget)) return QLFont::subheadline();
    return widget->font();
}

}  // namespace

QLSectionHeader::Placement QLSectionHeader::place() const {
    // Title and trailing text share one baseline; the pair is centred in a row at least 28 high.
    Placement placement;
    qreal above = 0;
    qreal below = 0;
    const auto measure = [&](const QWidget* widget) {
        const int height = widget->sizeHint().height();
        const qreal baseline = baselineIn(widget, textFont(widget), height);
        above = qMax(above, baseline);
        below = qMax(below, height - baseline);
    };
    measure(title_);
    if (const QWidget* trailing = trailingWidget()) measure(trailing);
    placement.baseline = above;
    placement.pair = int(std::ceil(above + below));
    placement.height = qMax(28, placement.pair);
    return placement;
}

QSize QLSectionHeader::sizeHint() const {
    int width = title_->sizeHint().width();
    if (const QWidget* trailing = trailingWidget()) width += 8 + trailing->sizeHint().width();
    return {width, place().height};
}

QSize QLSectionHeader::minimumSizeHint() const { return {0, place().height}; }

void QLSectionHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const Placement placement = place();
    const int top = (height() - placement.pair) / 2;
    const auto topFor = [&](const QWidget* widget, int widgetHeight) {
        return qRound(top + placement.baseline - baselineIn(widget, textFont(widget), widgetHeight));
    };
    int titleRoom = width();
    if (QWidget* trailing = trailingWidget()) {
        const QSize hint = trailing->sizeHint();
        const int trailingWidth = qMin(hint.width(), width());
        trailing->setGeometry(width() - trailingWidth, topFor(trailing, hint.height()), trailingWidth, hint.height());
        titleRoom = qMax(0, width() - trailingWidth - 8);
    }
    const QSize titleHint = title_->sizeHint();
    title_->setGeometry(0, topFor(title_, titleHint.height()), qMin(titleHint.width(), titleRoom), titleHint.height());
}

#include "QLForm.moc"

#include "moc_QLForm.cpp"
