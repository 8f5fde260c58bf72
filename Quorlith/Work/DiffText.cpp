/*
 * Shows a file change in two forms: a one-line summary painted by hand from optional counts and a
 * path, and a read-only field with the patch coloured by line. For the field, setPatch cuts the
 * patch into lines, loads and spaces them, then fits the height, while a highlighter asks tone and
 * color about each block. Summary and highlighter both keep a reference to the desktop settings,
 * which must outlive them.
 */
#include "Quorlith/Work/DiffText.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Typography.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <cmath>

namespace DiffColors {

QColor added(bool dark) { return dark ? QColor::fromRgbF(0.45f, 0.86f, 0.55f) : QColor::fromRgbF(0.08f, 0.45f, 0.20f); }
QColor removed(bool dark) { return dark ? QColor::fromRgbF(1.00f, 0.55f, 0.52f) : QColor::fromRgbF(0.70f, 0.13f, 0.13f); }

QFont font() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pixelSize() is -1 for a font sized in points, and setPixelSize takes no value below 1, hence
    // the fallback to 10.
    font.setPixelSize(QLFont::caption().pixelSize() > 0 ? QLFont::caption().pixelSize() : 10);
    return font;
}

QString fileName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // "src/menu.md" has its last slash at 3, so the name starts at 4; a path that ends in a slash
    // gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace DiffColors

namespace {

// Colours each block of the document by how its line starts; the appearance is read at every pass, so
// a change of light and dark only needs a new pass.
class DiffHighlighter final : public QSyntaxHighlighter {
public:
    DiffHighlighter(DesktopSettings& desktop, QTextDocument* document) : QSyntaxHighlighter(document), desktop_(desktop) {}

protected:
    void highlightBlock(const QString& text) override {
        setFormat(0, int(text.size()), DiffText::color(DiffText::tone(text), desktop_.dark()));
    }

private:
    DesktopSettings& desktop_;
};

}  // namespace

void fitToText(QTextEdit* field) {
    const int text = int(std::ceil(field->document()->size().height()));
    const QScrollBar* bar = field->horizontalScrollBar();
    // A maximum above 0 means the text is wider than the view, so the bar needs room too: 61.2 of
    // text rounds up to 62, and with no frame and a bar of 14 the field becomes 76 high.
    const int sideways = bar->maximum() > 0 ? bar->sizeHint().height() : 0;
    const int height = text + 2 * field->frameWidth() + sideways;
    // A new height can change the bar's range, which in DiffText calls this again; the check ends
    // that loop. minimumHeight is compared as well because a height that merely happens to match
    // is not yet fixed.
    if (field->height() != height || field->minimumHeight() != height) field->setFixedHeight(height);
}

DiffSummary::DiffSummary(DesktopSettings& desktop, const HomeJobLive::Step::Diff& diff, QWidget* parent)
    : QWidget(parent), desktop_(desktop), diff_(diff) {
    setFont(DiffColors::font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(parts().join(u' '));
    connect(&desktop, &DesktopSettings::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void DiffSummary::setDiff(const HomeJobLive::Step::Diff& diff) {
    diff_ = diff;
    setAccessibleName(parts().join(u' '));
    updateGeometry();
    update();
}

QStringList DiffSummary::parts() const {
    QStringList parts;
    // Presence is tested, not the value: a count of 0 still shows as "+0".
    if (diff_.added) parts.append(QStringLiteral("+") + QString::number(*diff_.added));
    if (diff_.removed) parts.append(QStringLiteral("-") + QString::number(*diff_.removed));
    if (diff_.path) parts.append(DiffColors::fileName(*diff_.path));
    return parts;
}

QSize DiffSummary::sizeHint() const {
    const QFontMetrics metrics(font());
    // Two spaces stand in for the 6 pixel gap that paintEvent leaves between parts, so this width
    // is an estimate; paintEvent shortens the file name if it falls short.
    return {metrics.horizontalAdvance(parts().join(QStringLiteral("  "))) + 4, metrics.height()};
}

void DiffSummary::paintEvent(QPaintEvent*) {
    // | +3 | 6 | -1 | 6 | menu.md |, each part only when its field is there.
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const bool dark = desktop_.dark();
    int x = 0;
    const auto draw = [&](const QString& text, const QColor& color) {
        painter.setPen(color);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + 6;
    };
    if (diff_.added) draw(QStringLiteral("+") + QString::number(*diff_.added), DiffColors::added(dark));
    if (diff_.removed) draw(QStringLiteral("-") + QString::number(*diff_.removed), DiffColors::removed(dark));
    // The name comes last since it alone gives way: it is elided to what the counts left, and max
    // keeps that width from going below 0 in a very narrow widget.
    if (diff_.path)
        draw(metrics.elidedText(DiffColors::fileName(*diff_.path), Qt::ElideMiddle, std::max(0, width() - x)), Color::secondary());
}

DiffText::DiffText(DesktopSettings& desktop, const QString& patch, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setFont(DiffColors::font());
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAccessibleName(QStringLiteral("Change"));
    setObjectName(QStringLiteral("steps.diff"));
    auto* highlighter = new DiffHighlighter(desktop, document());
    setPatch(patch);
    connect(&desktop, &DesktopSettings::appearanceChanged, highlighter, &QSyntaxHighlighter::rehighlight);
    // Every line shows on the page, which scrolls up and down; the patch itself only sideways.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitToText(this); });
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
}

void DiffText::setPatch(const QString& patch) {
    const QString shown = lines(patch).join(u'\n');
    // Compared after the cut, so a patch that differs only past the last shown line leaves text,
    // selection and scroll position alone.
    if (shown == toPlainText()) return;
    setPlainText(shown);
    // The lines stand 1 apart, past the face's own line height (the rich text layout keeps a block's
    // line distance; the plain one would not).
    QTextBlockFormat apart;
    apart.setLineHeight(lineGap, QTextBlockFormat::LineDistanceHeight);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // Has to follow setPlainText, which builds new blocks without this spacing, and precede
    // fitToText, which measures the spaced text.
    all.mergeBlockFormat(apart);
    fitToText(this);
}

QStringList DiffText::lines(const QString& patch) {
    // An empty patch still gives one line, and one line with a line feed at its end gives two, the
    // second empty.
    QStringList all = patch.split(u'\n');
    if (all.size() > shownLines) all.resize(shownLines);
    for (QString& line : all)
        if (line.isEmpty()) line = QStringLiteral(" ");
    return all;
}

DiffText::Tone DiffText::tone(const QString& line) {
    if (line.startsWith(u'+')) return Tone::added;
    if (line.startsWith(u'-')) return Tone::removed;
    if (line.startsWith(QLatin1String("@@"))) return Tone::hunk;
    return Tone::plain;
}

QColor DiffText::color(Tone tone, bool dark) {
    switch (tone) {
    case Tone::added: return DiffColors::added(dark);
    case Tone::removed: return DiffColors::removed(dark);
    case Tone::hunk: return adaptiveSecondaryLabel(dark);
    case Tone::plain: break;
    }
    return adaptiveLabel(dark);
}

#include "moc_DiffText.cpp"
