#pragma once

#include "Quorlith/FirstRun/FirstRunPieces.h"
#include "Quorlith/FirstRun/FirstRunView.h"

#include <QPoint>
#include <optional>

class BotLookCell;
class QLButton;
class QLText;
class QLineEdit;

// The first screen: the first bot introduces itself and gets a name (at most 24 characters as a
// reader counts them, typed or pasted) and a face: a tap on the big face shuffles shape and colour, a
// sideways drag steps the shape, and six shapes and six colours can be picked. Every change goes
// straight into the store's draft. "Continue" (or Return with a name) moves on.
class BirthScreen final : public FirstRunScreen {
    Q_OBJECT
public:
    explicit BirthScreen(FirstRunScreenNeeds needs, QWidget* parent = nullptr);
    ~BirthScreen() override;

    [[nodiscard]] QWidget* faceAnchor() const override { return page_->faceAnchor(); }
    [[nodiscard]] QAbstractButton* primaryButton() const override;
    [[nodiscard]] QLineEdit* nameField() const { return name_; }
    [[nodiscard]] QLText* title() const { return title_; }
    [[nodiscard]] const QList<BotLookCell*>& shapeCells() const { return shapes_; }
    [[nodiscard]] const QList<BotLookCell*>& colorCells() const { return colors_; }

    static constexpr int nameLimit = 24;
    static constexpr int swipeDistance = 24;
    // What a drag from press to release does to the face: a step of the shape (+1 leftwards, -1
    // rightwards), a tap (0), or nothing.
    [[nodiscard]] static std::optional<int> gesture(QPoint travel);
    // The curve every change of the face runs on: the 0.24 s spring, or the 0.18 s ease-in-out under
    // reduced motion.
    [[nodiscard]] static QLMotion::Animation faceMotion();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void picked();

    FirstRunScreenNeeds needs_;
    FirstRunPage* page_;
    QLText* title_;
    QLineEdit* name_;
    QLButton* continue_;
    QList<BotLookCell*> shapes_;
    QList<BotLookCell*> colors_;
    std::optional<QPoint> pressedAt_;
};
