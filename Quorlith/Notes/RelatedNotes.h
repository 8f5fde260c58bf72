#pragma once

#include "Quorlith/Stores/Notes/NoteRecords.h"

#include <QList>
#include <QWidget>

class KeyedRows;
class QVBoxLayout;

// The notes related to a shown note: a "Related" header and one row for each of the first twelve
// (title and preview line), hairlines between rows. Nothing at all when there are none. Choosing a
// row emits `opened`; the host opens that note's page. A new list keeps the rows of the notes that stay.
class RelatedNotes final : public QWidget {
    Q_OBJECT
public:
    static constexpr int limit = 12;

    explicit RelatedNotes(QWidget* parent = nullptr);
    void setNotes(const QList<QLMemoryFact>& notes);
    [[nodiscard]] const QList<QLMemoryFact>& notes() const { return notes_; }

Q_SIGNALS:
    void opened(const QLMemoryFact& note);

private:
    QList<QLMemoryFact> notes_;
    // One row per note, kept by its slug (else its name) while it is shown.
    KeyedRows* rows_ = nullptr;
};
