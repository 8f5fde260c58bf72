#pragma once

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class FirstRunAttach;
class LowPower;
class FirstRunStore;
class Preferences;
class KeyedRows;
class QLText;
class QVBoxLayout;

struct FirstRunHomeNeeds {
    FirstRunStore& store;
    QPointer<FirstRunAttach> attach;  // the account's move-in
    Preferences& preferences;         // the later flag and the arrival record
    std::function<void(const QString& id, const QString& title)> openPage;
    std::function<void()> openMail;   // the connectors place
    std::function<QDateTime()> now;   // null: the system clock
    const LowPower* lowPower = nullptr;  // the kit's low-power switch (null: not known, so off)
};

// The first run's follow-up on Home, in two parts. The top part: how the move-in goes (working, or
// failed with "Try again"), one line on what the first read made, and "Getting started" (show the
// business when the first run was left for later, connect the mail). The done part: the first four
// pages the first run made. Both live on the arrival record (three days) and the move-in's state;
// a part with nothing to show takes no room.
class FirstRunHome final : public QWidget {
    Q_OBJECT
public:
    enum class Part { top, done };
    FirstRunHome(FirstRunHomeNeeds needs, Part part, QWidget* parent = nullptr);

    [[nodiscard]] Part part() const { return part_; }
    [[nodiscard]] const std::optional<FirstRunArrival>& arrival() const { return arrival_; }
    // The line on what the first read made, or none.
    [[nodiscard]] static std::optional<QString> heroLine(const FirstRunArrival& arrival);
    // Whether the getting-started block shows.
    [[nodiscard]] bool startShown() const;
    // The ids of the start rows, in order.
    [[nodiscard]] QStringList startRowIds() const;

    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    // Shows or hides a block with an opacity transition (the first state, or a card not on view, at once).
    void fadeShown(QWidget* widget, bool shown);
    [[nodiscard]] bool working() const;
    [[nodiscard]] bool later() const;

    FirstRunHomeNeeds needs_;
    Part part_;
    QVBoxLayout* column_;
    // Made once; what shows follows the arrival and the move-in.
    QWidget* pagesBlock_ = nullptr;
    KeyedRows* pages_ = nullptr;
    QWidget* attachWorking_ = nullptr;
    QWidget* attachFailed_ = nullptr;
    QLText* hero_ = nullptr;
    QWidget* startBlock_ = nullptr;
    KeyedRows* startRows_ = nullptr;
    std::optional<FirstRunArrival> arrival_;
    bool wasActive_ = false;
};
