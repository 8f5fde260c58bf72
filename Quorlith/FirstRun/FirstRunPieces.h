#pragma once

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QLButton;
class QPlainTextEdit;
class QVBoxLayout;

// Pieces the three first-run screens share.
namespace FirstRunUi {
// The identifier (object name) tests and scenarios find a control by, and the name a screen reader
// hears (unchanged when empty).
void identify(QWidget* widget, const QString& id, const QString& accessibleName = {});
// The screen's primary button: full width within the page's 200 limit.
[[nodiscard]] QLButton* primary(const QString& title, const QString& id, QWidget* parent);
// A text line in a font and tone (see QLText) that wraps without limit.
[[nodiscard]] QWidget* textLine(const QString& text, const QFont& font, int tone, QWidget* parent);
// The large title style of the screens' heads.
[[nodiscard]] QFont largeTitle();
[[nodiscard]] QFont title3();
// The sentence field: "Say what your business does in a sentence", one to six lines high as its text
// grows, Tab leaves it.
[[nodiscard]] QPlainTextEdit* sentenceField(QWidget* parent);
}

// One of the three screens: where the shared face goes and which button Return presses.
class FirstRunScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    [[nodiscard]] virtual QWidget* faceAnchor() const = 0;
    // The primary button, or none when the screen shows none.
    [[nodiscard]] virtual QAbstractButton* primaryButton() const = 0;
};

// The frame of a first-run screen: a face column (an anchor the shared face is laid over) and a
// content column at most 440 wide with the primary button (at most 200 wide) at its trailing end, the
// whole centred with 48 at the sides and 32 below.
class FirstRunPage final : public QWidget {
    Q_OBJECT
public:
    FirstRunPage(int faceWidth, int faceSide, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* faceAnchor() const { return anchor_; }
    [[nodiscard]] QVBoxLayout* content() const { return content_; }
    // The primary button, or none: a 50-high spacer hidden from assistive technology.
    void setPrimary(QWidget* primary);
    [[nodiscard]] QWidget* primary() const { return primary_; }

private:
    QWidget* anchor_;
    QVBoxLayout* content_;
    QBoxLayout* primaryRow_;
    QWidget* primary_ = nullptr;
};

// The progress stages of a read: every done stage with a check, then the first unfinished one with a
// spinner; later ones stay hidden. Each shown row is one element named by its line.
class StageList final : public QWidget {
    Q_OBJECT
public:
    explicit StageList(QWidget* parent = nullptr);
    void setStages(const QList<FirstRunStage>& stages);
    [[nodiscard]] const QList<FirstRunStage>& stages() const { return stages_; }
    // The stages drawn now, in order.
    [[nodiscard]] static QList<FirstRunStage> shown(const QList<FirstRunStage>& stages);

private:
    QList<FirstRunStage> stages_;
    QVBoxLayout* column_;
};
