#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Wire/ApprovalRecords.h"

#include <QWidget>

#include <functional>

class LowPower;
class QLText;
class QLChevron;
class QToolButton;

// The middle of an approval card: what the bot found, the thing it will send, change or run, what it
// expects to change and how risky the service thinks it is (for an approval with a design); or the
// card's finding, preview, change and impact (for one without). Read only; the preview's disclosure
// and "Show more" are the only state, kept as long as the card shows them.
class ApprovalSections final : public QWidget {
    Q_OBJECT
public:
    ApprovalSections(const Approval& approval, const QString& botName, QWidget* parent = nullptr);

    struct PreviewKind {
        QString defaultTitle;
        SymbolName symbol;
    };
    // The default title and the symbol of a preview kind (exact; anything else is a draft).
    [[nodiscard]] static PreviewKind previewKind(const QString& kind);
    // The found text is cut to three lines with "Show more" past this many characters.
    static constexpr int foundLimit = 160;

    [[nodiscard]] bool showPreview() const { return showPreview_; }
    [[nodiscard]] bool showAllFound() const { return showAllFound_; }
    void setShowPreview(bool shown);
    void setShowAllFound();
    // The power state the opening of the found text follows (none: not known).
    void setLowPower(const LowPower* power) { power_ = power; }
    // The names of the sections shown, in order ("found", "thing", "impact", "risk", "summary", ...).
    [[nodiscard]] const QStringList& sections() const { return sections_; }
    // Takes the words of `fresh`, made from a newer record, into these sections when both are made of
    // the same pieces (the same sections, symbols and controls); false, and nothing changed, when not.
    // So the disclosure, "Show more" and a selection in the preview stay the same widgets.
    [[nodiscard]] bool takeWordsOf(const ApprovalSections& fresh);

private:
    void addDesigned(const Approval& approval, const ApprovalDesign& design, const QString& botName);
    void addPlain(const Approval& approval, const QString& botName);
    void addPreview(const QString& kind, const std::optional<QString>& title, const QString& body, const QString& botName);
    // `color` is asked again after a change of appearance.
    void addLabel(const QString& name, const QString& text, SymbolName symbol, std::function<QColor()> color, bool monospaced);

    QStringList sections_;
    bool showPreview_ = false;
    bool showAllFound_ = false;
    QLText* summary_ = nullptr;
    QLText* found_ = nullptr;
    QWidget* showMore_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QLChevron* chevron_ = nullptr;
    QWidget* previewBody_ = nullptr;
    const LowPower* power_ = nullptr;
};
