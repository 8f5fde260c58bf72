#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Stores/Work/HomeRules.h"

#include <QFont>
#include <QLocale>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

namespace QLMotion {
struct Animation;
}

class AppModel;
class BotView;
class FirstRunStore;
class KeyedRows;
class Router;
class UiKit;

// The row of bot faces on Home: up to eight bots with their word for now and a badge with a count.
// A face played a trick when tapped, and the chat with the bot opens 0.45 s later (at once under
// reduce motion). The faces share the kit's frame clock and rest while Home is hidden.
// Whether a widget or one of its ancestors is drawn through a graphics effect now (a section's
// entrance): a transition drawn inside another effect would paint into a device already painted, so
// what changes there changes at once.
[[nodiscard]] bool insideAnEffect(const QWidget* widget);

// Where the first line of the kit's text in `font` has its baseline, from the text's top (the text
// centres each line in a box of the font's line spacing). A dot or symbol set on that baseline
// stands this far down, less its own height.
[[nodiscard]] qreal firstBaseline(const QFont& font);

class HomeTeam final : public QWidget {
    Q_OBJECT
public:
    // `longLived` outlives the strip: the delayed opening belongs to it, so it happens even when Home
    // goes away in between.
    HomeTeam(UiKit& kit, QObject* longLived, std::function<void(const QString& id)> open, QWidget* parent = nullptr);

    // New members: each bot keeps its cell, which moves to its new pose; a strip without members
    // takes no space.
    void setMembers(const QList<HomeRules::TeamMember>& members);
    [[nodiscard]] const QList<HomeRules::TeamMember>& members() const { return members_; }
    void tap(const QString& id);
    [[nodiscard]] QWidget* cell(const QString& id) const;
    [[nodiscard]] KeyedRows* cells() const { return cells_; }

    static constexpr int openDelayMs = 450;
    // The spring a member's new pose word cross-fades in on (the 0.18 s curve under reduced motion).
    [[nodiscard]] static QLMotion::Animation poseAnimation();

private:
    UiKit& kit_;
    QObject* longLived_;
    std::function<void(const QString&)> open_;
    QList<HomeRules::TeamMember> members_;
    QWidget* row_;
    KeyedRows* cells_;
};

// "Getting started": the setup snapshot of a new workspace as rows (the running job, the first page,
// the jobs ready to start, the row back to the setup questions). Reads the snapshot each time it comes
// on screen (an earlier read's answer landing after a later one's is dropped); any failure hides the
// card. Nothing to show: the card takes no space.
class HomeStart final : public QWidget {
    Q_OBJECT
public:
    struct Needs {
        API api;
        UiKit& kit;
        AppModel& model;
        Router& router;
        FirstRunStore* firstRun = nullptr;
        std::function<void(const QString& id, const QString& title)> openPage;
    };
    explicit HomeStart(Needs needs, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<SetupSnapshot>& setup() const { return setup_; }
    void setSetup(std::optional<SetupSnapshot> setup);
    void load();
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    Needs needs_;
    std::optional<SetupSnapshot> setup_;
    ReadOrder reads_;
    KeyedRows* rows_;
    // What each row does when pressed, by row key: kept rows take the newest read's action.
    QHash<QString, std::function<void()>> actions_;
};
