#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

struct Agent;
class QLabel;

// A bot's state as a coloured dot and a word, in the bots list and the bot's detail header. The status
// word is compared exactly, case included: "on" is green "On", "error" red "Needs a look", "paused"
// orange "Paused"; any other word is gray, "Not running yet" for a bot the user made, else "Off".
class StatusDot final : public QWidget {
    Q_OBJECT
public:
    enum class Tone { green, red, orange, gray };
    struct State {
        Tone tone;
        QString label;
        friend bool operator==(const State&, const State&) = default;
    };

    StatusDot(const QString& status, bool userMade, QWidget* parent = nullptr);

    [[nodiscard]] static State state(const QString& status, bool userMade);
    // Made by the user: its kind is exactly "user", or else its id begins with "hire-". Only such bots
    // can be removed, and only they are "not running yet" rather than off.
    [[nodiscard]] static bool madeByUser(const Agent& agent);
    [[nodiscard]] static QColor color(Tone tone);

    [[nodiscard]] const State& shown() const { return state_; }
    void setStatus(const QString& status, bool userMade);

private:
    State state_;
};
