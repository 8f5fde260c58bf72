#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include <QDialog>

class QLConfirmSheet;

// Keeps a sheet from losing typed text. While `dirty`, the sheet refuses to be dismissed by Escape or
// by closing its window (the screen's own buttons still close it). When the screen asks, a dialog
// "Discard what you wrote?" offers "Discard" (runs `discard`) and "Keep editing" (changes nothing).
// The guard does not check `dirty` before asking: the screen decides when to ask.
class UnsavedTextGuard final : public QObject {
    Q_OBJECT
public:
    UnsavedTextGuard(QDialog* sheet, std::function<void()> discard);

    void setDirty(bool dirty);
    [[nodiscard]] bool dirty() const { return dirty_; }

    // Shows the confirmation through the sheet handling (not blocking); asking() is true until it closes.
    void setAsking(bool asking);
    [[nodiscard]] bool asking() const { return !dialog_.isNull(); }
    [[nodiscard]] QLConfirmSheet* dialog() const;

Q_SIGNALS:
    void askingChanged(bool asking);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QDialog> sheet_;
    std::function<void()> discard_;
    bool dirty_ = false;
    QPointer<QLConfirmSheet> dialog_;
};
