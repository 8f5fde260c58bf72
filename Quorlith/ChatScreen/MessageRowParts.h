#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Views/ApprovalChoice.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ApprovalActions;
class LowPower;
class QHBoxLayout;
class QUrl;
class Shimmer;
class Router;

// The small widgets and helpers the pieces of a chat row are made of. Only the row's own files use
// them.
namespace MessageRowParts {

// The answer's bubble: the bot's tint on a rounded rectangle of radius 20 (less on a bubble of one
// short line, which stays a capsule).
class AnswerBubble final : public QFrame {
public:
    AnswerBubble(QColor tint, QWidget* parent) : QFrame(parent), tint_(tint) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

class HeaderSeconds;

// The words of a reply's header: the bot's name, or, while the bot works, the working line's words
// with a light band sweeping across them (a slow pulse of their opacity under reduced motion). The
// band crosses the whole line: the seconds after the words draw it on the same clock.
class HeaderWords final : public QLabel {
public:
    explicit HeaderWords(QWidget* parent) : QLabel(parent) {}
    // The shimmer runs only while it is asked for and the words are shown.
    void setShimmering(bool shimmering);
    [[nodiscard]] bool shimmering() const { return shimmer_ != nullptr; }
    [[nodiscard]] const Shimmer* shimmer() const { return shimmer_; }
    // The seconds that end the line (a sibling in the same line).
    void setSeconds(HeaderSeconds* seconds) { seconds_ = seconds; }
    // The band of the whole line, placed for drawing in `widget` (these words or the seconds).
    [[nodiscard]] QLinearGradient lineBand(const QWidget* widget) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shimmer* shimmer_ = nullptr;
    QPointer<HeaderSeconds> seconds_;
};

// The rolling seconds of the working line, in digits of one width and the secondary colour. They roll
// as they count, drawn by the widget itself (the line around them cross-fades through an effect of
// its own), and shimmer with the words before them while those do.
class HeaderSeconds final : public QWidget {
public:
    HeaderSeconds(const QFont& font, const HeaderWords& words, QWidget* parent);
    [[nodiscard]] QString text() const { return text_; }
    // The new text at once, without a roll.
    void setText(const QString& text);
    // The new text, rolling the characters that changed on `animation`.
    void rollTo(const QString& text, const QLMotion::Animation& animation, const LowPower* power);
    [[nodiscard]] bool rolling() const { return roll_.rolling(); }
    [[nodiscard]] bool shimmering() const { return words_.shimmering(); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const HeaderWords& words_;
    QString text_;
    QLTransition::PaintedRoll roll_;
};

// The header of a reply from another bot: its face and name, pressed (or Return, Space) to open the
// bot's chat. It draws nothing of its own but the focus ring.
class ReplyHeader final : public QAbstractButton {
public:
    explicit ReplyHeader(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The summary line of a finished answer as a button that opens its steps: the whole line takes the
// click, the keyboard's ring goes round it.
class WorkedButton final : public QAbstractButton {
public:
    explicit WorkedButton(QWidget* parent);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The logos of the tools an answer used (at most four, each known by its connector or its logo's
// address), 16 across and overlapping by 4, each on a disc of the page's colour 1 wider all round so
// neighbours are parted by a thin ring.
class WorkedLogos final : public QWidget {
public:
    WorkedLogos(QStringList ids, QWidget* parent);
    [[nodiscard]] const QStringList& ids() const { return ids_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal logoSide = 16;
    static constexpr qreal overlap = 4;
    static constexpr qreal ring = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList ids_;
};

// A bubble as wide as its text wants (up to its limit), narrower when the row is: the label takes the
// room first, the spacer beside it the rest.
void fitBubble(QLabel* bubble, QHBoxLayout* line, int maxWidth);
void putOnClipboard(const QString& text);
[[nodiscard]] QString rgba(QColor color, double opacity);
// A wrapping line in the caption font and the secondary ink.
[[nodiscard]] QLabel* captionLine(const QString& text, QWidget* parent);
void showInInbox(Router& router, const std::optional<QString>& id);

// What the choice rows under a reply run, through the account's approval decisions (gone: the
// request is said to wait no longer).
QCoro::Task<ApprovalChoice::Result> approveRun(QPointer<ApprovalActions> actions, QString id);
QCoro::Task<ApprovalChoice::Result> rejectRun(QPointer<ApprovalActions> actions, QString id);
QCoro::Task<ApprovalChoice::Result> answerRun(QPointer<ApprovalActions> actions, QString id, QString optionId,
                                              std::function<void(QUrl)> openLink);
QCoro::Task<ApprovalChoice::Result> evidenceRun(QPointer<ApprovalActions> actions, QString id,
                                                std::function<void(QUrl)> openLink, std::function<void()> openInbox);
QCoro::Task<ApprovalChoice::Result> inboxRun(std::function<void()> openInbox);

}  // namespace MessageRowParts
