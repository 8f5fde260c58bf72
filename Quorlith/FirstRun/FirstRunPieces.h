#pragma once

#include "Quorlith/Wire/FirstRunRecords.h"

#include "Quorlith/Design/Motion.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class BotView;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QLText;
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

// A piece that comes in: it fades in while rising `rise` from below and growing from `fromScale` about
// its centre, on `animation`. Under the desktop's reduce-motion setting it only fades.
void arrive(QWidget* widget, const QLMotion::Animation& animation, qreal rise, qreal fromScale = 1.0);
// A text that changes by cross-fading from what it showed to `text` on `animation` (at once while the
// line is not on screen).
void morphText(QLText* line, const QString& text, const QLMotion::Animation& animation);
// How far a piece's arrival or text change has come: none once it has settled (or never moved).
[[nodiscard]] std::optional<qreal> motionProgress(const QWidget* widget);
}

// The extra drawing of the one face the screens share: the scale of its glide between two sizes and
// the birth screen's entrance (scale and opacity), multiplied together.
class FirstRunFaceLook final : public QObject {
    Q_OBJECT
public:
    explicit FirstRunFaceLook(BotView& face);
    void setGlideScale(double scale);
    void setEntrance(double scale, double opacity);
    [[nodiscard]] double glideScale() const { return glide_; }
    [[nodiscard]] double entranceScale() const { return entranceScale_; }
    [[nodiscard]] double opacity() const { return opacity_; }

private:
    void apply();

    BotView& face_;
    double glide_ = 1;
    double entranceScale_ = 1;
    double opacity_ = 1;
    QPointer<QGraphicsOpacityEffect> fade_;
};

// A count that runs up: the number is painted with digits of one width, and each digit that changes
// rolls up (the old one leaves upwards, the new one comes from below) while `value` moves on. It
// changes at once while not on screen.
class FirstRunCount final : public QWidget {
    Q_OBJECT
public:
    FirstRunCount(qint64 value, QWidget* parent = nullptr);
    // Moves to a new value on the count's spring (0.5 s, no bounce; 0.18 s eased under reduce motion).
    void countTo(qint64 value);
    // Counts to `value` when first shown (at once when already on screen).
    void countWhenShown(qint64 value);
    [[nodiscard]] qint64 value() const { return value_; }
    [[nodiscard]] QString text() const { return QString::number(value_); }
    [[nodiscard]] bool running() const { return progress_ < 1.0; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] int digitWidth() const;

    std::optional<qint64> pending_;
    qint64 value_;
    QString from_;
    qreal progress_ = 1.0;
    QPointer<QObject> running_;
};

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
//
// Rows that come later arrive fading while rising 8; a stage that gets done swaps its spinner for a
// check that fades in growing from 0.6, and its line cross-fades to the done line. All of it on the
// stage spring (0.38 s, 0.84), or the 0.18 s ease-in-out under reduce motion.
class StageList final : public QWidget {
    Q_OBJECT
public:
    explicit StageList(QWidget* parent = nullptr);
    void setStages(const QList<FirstRunStage>& stages);
    [[nodiscard]] static QLMotion::Animation curve();
    [[nodiscard]] const QList<FirstRunStage>& stages() const { return stages_; }
    // The stages drawn now, in order.
    [[nodiscard]] static QList<FirstRunStage> shown(const QList<FirstRunStage>& stages);

private:
    struct Row {
        QWidget* widget = nullptr;
        QWidget* cell = nullptr;
        QWidget* icon = nullptr;
        QLText* text = nullptr;
        bool done = false;
    };
    [[nodiscard]] Row makeRow(const FirstRunStage& stage);
    void setIcon(Row& row, bool done, bool animated);

    QList<FirstRunStage> stages_;
    QMap<int, Row> rows_;
    QVBoxLayout* column_;
};
