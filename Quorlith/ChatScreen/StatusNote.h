#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class AppModel;
class LowPower;
class UiKit;

// One status line of a conversation, in one of three forms chosen by its text: exactly "earlier" is
// the "Earlier messages" button; "handoff:<from>><to>" (or "handoff:<to>") is one bot passing the
// conversation to another, with their faces; anything else is a plain line with its symbol.
class StatusNote final : public QWidget {
    Q_OBJECT
public:
    struct Handoff {
        std::optional<QString> from;
        QString to;
        friend bool operator==(const Handoff&, const Handoff&) = default;
    };
    // Nothing for a text that does not begin with "handoff:".
    [[nodiscard]] static std::optional<Handoff> parseHandoff(const QString& text);
    // "<from> handed this to <to>" or "Handed to <to>", with names from the app model.
    [[nodiscard]] static QString handoffSentence(const AppModel& model, const Handoff& handoff);

    StatusNote(UiKit& kit, const AppModel& model, const QString& text, const QString& symbol,
               std::function<void()> onEarlier, QWidget* parent = nullptr);

    enum class Form { earlier, handoff, plain };
    [[nodiscard]] Form form() const { return form_; }

    // A note that joins a conversation on screen comes up from 12 below as it fades in, on the
    // conversation's row curve; a status line also grows out of 0.96 about its centre (a handoff line
    // has no motion of its own). Call it once the note is in its place on a shown page.
    void arrive(const LowPower* power);

private:
    Form form_ = Form::plain;
};
