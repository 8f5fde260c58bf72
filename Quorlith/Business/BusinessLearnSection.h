#pragma once

#include "Quorlith/Business/BusinessNeeds.h"

#include <QWidget>
#include <functional>

class BotView;
class BusinessSourcesEditor;
class KeyedRows;
class QLCapsuleButton;
class QLText;
class QVBoxLayout;

// "Where can we learn about your business?": the sources editor, the read, and what came of it (the
// service's words, a block for each link that failed, the found card when something waits for review),
// or "Tell it instead" in the chat. Everything about the read comes from the account's one business
// store, so the business page and every section show the same read.
class BusinessLearnSection final : public QWidget {
    Q_OBJECT
public:
    // `openReview` opens the review page wherever this section is shown.
    BusinessLearnSection(BusinessNeeds needs, QString intro, bool showsFoundCard, std::function<void()> openReview,
                         QWidget* parent = nullptr);

    [[nodiscard]] BusinessSourcesEditor* editor() const { return editor_; }
    [[nodiscard]] QLCapsuleButton* readButton() const { return read_; }

    // Starts a read of the sources as they stand; it runs to its end if the section goes away.
    void learn();
    // Takes the owner to the chat with "Here is what my business does: " ready to finish.
    void tellInChat();

    // What a failed link's block says: its own words, else the advice for its action.
    [[nodiscard]] static QString linkProblemWords(const BusinessProfileView::LinkResult& link);

private:
    void render();

    BusinessNeeds needs_;
    bool showsFoundCard_;
    std::function<void()> openReview_;
    BotView* face_;
    BusinessSourcesEditor* editor_;
    QLCapsuleButton* read_;
    QLText* problem_;
    QWidget* results_ = nullptr;
    QLText* readWords_;
    KeyedRows* linkProblems_;
    QLText* readNote_;
    KeyedRows* found_;
};
