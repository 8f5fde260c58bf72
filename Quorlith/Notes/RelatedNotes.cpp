/*
 * Turns a list of notes into clickable rows that are updated in place. setNotes stores the whole
 * list and hands the first rows' worth to KeyedRows, which matches rows to notes by the key from
 * keyOf. A click goes back from that key to the stored list, so rows, object names and clicks all
 * depend on keyOf giving the same answer for the same note.
 */
#include "Quorlith/Notes/RelatedNotes.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Notes/NoteText.h"

#include <QHash>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

//   [title (body, 2 lines)          ] 8 [>]   12 above and below, at least 52 high
//   [preview (footnote, 1 line)     ]
QWidget* rowContent() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 2, content);
    title->setObjectName(QStringLiteral("note.related.title"));
    texts->addWidget(title);
    auto* line = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, content);
    line->setObjectName(QStringLiteral("note.related.preview"));
    texts->addWidget(line);
    // A row made taller than its lines keeps them at its top.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The chevron in the tertiary colour of the appearance in force, 4 down from the top.
    auto* chevron = new QLGlyph(SymbolName("chevron.right"), QLFont::caption(QFont::DemiBold).pixelSize(), false, content);
    chevron->setObjectName(QStringLiteral("note.related.chevron"));
    // Run once for the first colour, then given to the watch for later appearance changes.
    const auto tint = [chevron] { chevron->setColor(Color::tertiary()); };
    tint();
    new AppearanceWatch(chevron, tint);
    auto* chevronColumn = new QVBoxLayout;
    chevronColumn->setContentsMargins(0, 4, 0, 0);
    chevronColumn->addWidget(chevron);
    chevronColumn->addStretch(1);
    row->addLayout(chevronColumn);
    content->setMinimumHeight(52);
    return content;
}

// The prefix keeps a name from matching another note's slug: an empty slug with the name "tea"
// gives "name:tea", while the slug "tea" stays "tea".
QString keyOf(const QLMemoryFact& note) { return note.slug.isEmpty() ? QStringLiteral("name:") + note.name : note.slug; }

}  // namespace

RelatedNotes::RelatedNotes(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QLSectionHeader(QStringLiteral("Related"), std::nullopt, {}, this));
    rows_ = new KeyedRows(KeyedRows::Look{.dividerInset = 0}, this);
    column->addWidget(rows_);
    setVisible(false);
}

void RelatedNotes::setNotes(const QList<QLMemoryFact>& notes) {
    // An equal list with rows in place needs no work. An empty list has no rows, so it passes on
    // and hides the widget again.
    if (notes == notes_ && !rows_->isEmpty()) return;
    notes_ = notes;
    setVisible(!notes_.isEmpty());
    // A row is named by its place (note.related.<n>) and shows its note as the list holds it now.
    const QList<QLMemoryFact> shown = notes_.mid(0, limit);
    // With 15 notes, shown holds 12 and the places run from 0 to 11, while notes_ keeps all 15.
    QHash<QString, int> places;
    for (int i = 0; i < int(shown.size()); ++i) places.insert(keyOf(shown.at(i)), i);
    const auto show = [&places](QWidget* button, const QLMemoryFact& note) {
        button->setObjectName(QStringLiteral("note.related.%1").arg(places.value(keyOf(note))));
        button->setAccessibleName(NoteText::noteDisplayTitle(note.name));
        // The lookup relies on the object names set in rowContent; the result is used without a
        // null check, so rename both together.
        button->findChild<QLText*>(QStringLiteral("note.related.title"))->setText(NoteText::noteDisplayTitle(note.name));
        const QString preview = note.description ? NoteText::notePreviewLine(*note.description) : QString();
        auto* line = button->findChild<QLText*>(QStringLiteral("note.related.preview"));
        line->setText(preview);
        // Set on each pass, since a kept row's note may gain or lose its preview.
        line->setVisible(!preview.isEmpty());
    };
    rows_->setItems(
        shown, [](const QLMemoryFact& note) -> QString { return keyOf(note); },
        [this, &show](const QLMemoryFact& note) -> QWidget* {
            auto* button = new QLRowButton(rowContent());
            // The click handler outlives this call, so it copies the key instead of holding the
            // note or the locals. Looking the key up in notes_ emits the note's present data, even
            // if the row was made from an older copy; a key no longer held emits nothing.
            const QString key = keyOf(note);
            connect(button, &QAbstractButton::clicked, this, [this, key] {
                for (const QLMemoryFact& held : std::as_const(notes_))
                    if (keyOf(held) == key) {
                        Q_EMIT opened(held);
                        return;
                    }
            });
            show(button, note);
            return button;
        },
        show);
}

#include "moc_RelatedNotes.cpp"
