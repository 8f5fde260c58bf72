#pragma once

#include "Quorlith/Views/QLTip.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <memory>

class Preferences;
class QToolButton;

// A tip attached to one control: a small frameless card laid over the control's window, next to the
// control, the first time the control is on screen while the tip is its group's current one (the
// group's earlier members shown, the tips on). It takes no input away from the window: the owner
// goes on typing or clicking, and a click elsewhere, Escape or its close button puts it away. Tab
// reaches its close button right after the control. It counts as shown once on screen.
class QLTipPopover final : public QFrame {
    Q_OBJECT
public:
    // Attaches `group`'s member `member` to `anchor`; the popover lives as long as the anchor.
    QLTipPopover(Preferences& preferences, QList<QLTip> group, qsizetype member, QWidget* anchor);
    ~QLTipPopover() override;

    // Attaches each member of an ordered group to its control (`anchors[i]` for `group[i]`).
    static QList<QLTipPopover*> attachGroup(Preferences& preferences, const QList<QLTip>& group, const QList<QWidget*>& anchors);

    [[nodiscard]] const QLTip& tip() const { return group_.at(member_); }
    [[nodiscard]] QToolButton* closeButton() const { return close_; }
    [[nodiscard]] bool isOpen() const { return isVisible(); }
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The members of one attached group: while one of them is open the others wait their turn.
    struct Turn {
        QPointer<QLTipPopover> open;
    };
    void offer();
    void place();
    Preferences& preferences_;
    QList<QLTip> group_;
    qsizetype member_;
    QPointer<QWidget> anchor_;
    QPointer<QWidget> window_;
    QToolButton* close_;
    std::shared_ptr<Turn> turn_;
    bool done_ = false;
};
