#include "Quorlith/Cards/A2UIQuietLine.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The line is one piece of text to assistive technology, named by its words: the symbol beside it
// and the text label inside it are not told apart.
class QuietLineAccessible final : public QAccessibleWidget {
public:
    explicit QuietLineAccessible(QWidget* line) : QAccessibleWidget(line, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* quietLineFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("A2UIQuietLine") && object && object->isWidgetType())
        return new QuietLineAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}

A2UIQuietLine::A2UIQuietLine(std::optional<SymbolName> symbol, const QString& text, const QString& id, QWidget* parent)
    : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(quietLineFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setObjectName(id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    if (symbol) {
        // The symbol at the footnote size stands on the first line's baseline, as a letter would.
        const qreal side = QLFont::footnote(QFont::DemiBold).pixelSize();
        const QFontMetricsF text(QLFont::subheadline());
        const qreal baseline = (text.lineSpacing() - text.height()) / 2 + text.ascent();
        glyph_ = new QLGlyph(*symbol, side, false, this);
        glyph_->setColor(Color::secondary());
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, qMax(0, qRound(baseline - side)), 0, 0);
        column->addWidget(glyph_);
        column->addStretch(1);
        row->addLayout(column);
    }
    text_ = new QLText(text, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    row->addWidget(text_, 1);
    setAccessibleName(text);
}

QString A2UIQuietLine::text() const { return text_->text(); }

#include "moc_A2UIQuietLine.cpp"
