#include "Quorlith/Notes/RelatedNotes.h"

#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Notes/NoteText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

//   [title (body, 2 lines)          ] 8 [>]   12 above and below, at least 52 high
//   [preview (footnote, 1 line)     ]
QWidget* rowContent(const QLMemoryFact& note) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLText(NoteText::noteDisplayTitle(note.name), QLFont::body(), QLText::Tone::primary, 2, content);
    title->setObjectName(QStringLiteral("note.related.title"));
    texts->addWidget(title);
    const QString preview = note.description ? NoteText::notePreviewLine(*note.description) : QString();
    if (!preview.isEmpty()) {
        auto* line = new QLText(preview, QLFont::footnote(), QLText::Tone::secondary, 1, content);
        line->setObjectName(QStringLiteral("note.related.preview"));
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    auto* chevron = new QLGlyph(SymbolName("chevron.right"), 10, false, content);
    row->addWidget(chevron, 0, Qt::AlignTop);
    content->setMinimumHeight(52);
    return content;
}

}  // namespace

RelatedNotes::RelatedNotes(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setVisible(false);
}

void RelatedNotes::setNotes(const QList<QLMemoryFact>& notes) {
    if (notes == notes_ && rows_) return;
    notes_ = notes;
    if (rows_) {
        rows_->deleteLater();
        rows_ = nullptr;
    }
    setVisible(!notes_.isEmpty());
    if (notes_.isEmpty()) return;
    rows_ = new QWidget(this);
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QLSectionHeader(QStringLiteral("Related"), std::nullopt, {}, rows_));
    for (int i = 0; i < std::min<int>(limit, int(notes_.size())); ++i) {
        if (i > 0) column->addWidget(new QLRowDivider(0, rows_));
        const QLMemoryFact note = notes_.at(i);
        auto* button = new QLRowButton(rowContent(note), rows_);
        button->setObjectName(QStringLiteral("note.related.%1").arg(i));
        button->setAccessibleName(NoteText::noteDisplayTitle(note.name));
        connect(button, &QAbstractButton::clicked, this, [this, note] { Q_EMIT opened(note); });
        column->addWidget(button);
    }
    layout_->addWidget(rows_);
}

#include "moc_RelatedNotes.cpp"
