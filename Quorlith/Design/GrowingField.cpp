#include "Quorlith/Design/GrowingField.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <functional>

namespace GrowingField {

int lines(const QPlainTextEdit* field) {
    int count = 0;
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
        count += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::max(count, 1);
}

namespace {

// Fits the field again when its font or style changes (the style polishes the font as it is shown).
class Refit final : public QObject {
public:
    Refit(QPlainTextEdit* field, std::function<void()> fit) : QObject(field), fit_(std::move(fit)) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) fit_();
        return false;
    }

private:
    std::function<void()> fit_;
};

}

void attach(QPlainTextEdit* field, int minLines, int maxLines, int padding) {
    auto fit = [field, minLines, maxLines, padding] {
        const int shown = std::clamp(lines(field), minLines, maxLines);
        const int margin = 2 * int(field->document()->documentMargin()) + 2 * field->frameWidth();
        field->setFixedHeight(shown * field->fontMetrics().lineSpacing() + margin + padding);
        field->setVerticalScrollBarPolicy(lines(field) > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    };
    // The layout knows the wrapped lines once it has laid the text out, after each change and after
    // a change of width.
    QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
    new Refit(field, fit);
    fit();
}

}
