#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>

class PressScale;
class QLShake;
class QLSpinner;

enum class QLButtonKind { primary, secondary, tertiary, destructive };
enum class QLButtonSize { regular, compact };

// The state of a button that runs work. Two failures are equal when their sentences are.
class QLButtonPhase {
public:
    enum class Case { idle, loading, success, failure };

    static QLButtonPhase idle() { return QLButtonPhase(Case::idle, {}); }
    static QLButtonPhase loading() { return QLButtonPhase(Case::loading, {}); }
    static QLButtonPhase success() { return QLButtonPhase(Case::success, {}); }
    static QLButtonPhase failure(const QString& sentence) { return QLButtonPhase(Case::failure, sentence); }

    [[nodiscard]] Case kind() const { return case_; }
    [[nodiscard]] bool is(Case c) const { return case_ == c; }
    // The sentence of a failure (empty otherwise).
    [[nodiscard]] const QString& sentence() const { return sentence_; }

    friend bool operator==(const QLButtonPhase& a, const QLButtonPhase& b) {
        return a.case_ == b.case_ && (a.case_ != Case::failure || a.sentence_ == b.sentence_);
    }

private:
    QLButtonPhase(Case c, QString sentence) : case_(c), sentence_(std::move(sentence)) {}
    Case case_;
    QString sentence_;
};

// The standard push-button look, as numbers and colours:
//
//   kind, size          font                 text                       capsule                 height
//   primary regular     body semibold        paper (ink when disabled)  ink fill (outline off)  50, min width 160 unless full width
//   primary compact     body semibold        paper (ink when disabled)  ink fill (outline off)  32 in a 44 frame
//   secondary regular   body medium          ink, red for a destructive role  outline            44
//   secondary compact   subheadline medium   ink, red for a destructive role  outline            32 in a 44 frame
//   destructive         as secondary         red                        outline                 as secondary
//   tertiary            subheadline semibold ink, red for a destructive role  none               at least 44, text width
//
// Horizontal padding 22 (regular) or 14 (compact). Opacity 0.4 disabled, 0.9 pressed; press scale 0.96.
struct QLButtonStyle {
    QLButtonKind kind = QLButtonKind::primary;
    QLButtonSize size = QLButtonSize::regular;
    bool fullWidth = false;
    // A capsule of this height in place of the kind's own (0: the kind's).
    qreal height = 0;

    static constexpr qreal minimumFrameHeight = 44;
    static constexpr qreal pressedScale = 0.96;

    [[nodiscard]] QFont font() const;
    [[nodiscard]] qreal capsuleHeight() const;   // 0 for tertiary (no capsule)
    [[nodiscard]] qreal horizontalPadding() const; // 0 for tertiary
    [[nodiscard]] qreal minimumWidth() const;
    [[nodiscard]] bool prominent(bool enabled) const { return kind == QLButtonKind::primary && enabled; }
    [[nodiscard]] QColor textColor(bool enabled, bool destructiveRole) const;
    [[nodiscard]] static qreal bodyOpacity(bool enabled, bool pressed) { return !enabled ? 0.4 : pressed ? 0.9 : 1.0; }
};

// A push button drawn in QLButtonStyle: text with an optional symbol in front. The accessible name is
// the text. Tab reaches it (a click leaves the focus where it was); Return or Space presses it. Buttons that run work (QLActionButton) also use its label opacity and overlays.
class QLButton : public QAbstractButton {
    Q_OBJECT
public:
    QLButton(const QString& text, QLButtonStyle style, QWidget* parent = nullptr);

    void setButtonStyle(QLButtonStyle style);
    [[nodiscard]] QLButtonStyle buttonStyle() const { return style_; }
    void setSymbol(std::optional<SymbolName> symbol);
    [[nodiscard]] std::optional<SymbolName> symbol() const { return symbol_; }
    // The destructive button role: turns secondary and tertiary text red (not primary).
    void setDestructiveRole(bool destructive);
    [[nodiscard]] bool destructiveRole() const { return destructiveRole_; }
    // The window's default answer: Return or Enter that no control of the window took presses it
    // (while it is shown and enabled).
    void setDefault(bool isDefault);
    [[nodiscard]] bool isDefault() const { return default_; }

    // What the label shows: its text at an opacity, and over it nothing, the spinner or a checkmark.
    // An overlay on its way in or out stands at `share` (0 ... 1): the text gives way to it as it comes,
    // and a checkmark takes that share of its opacity.
    enum class Overlay { none, spinner, checkmark };
    void setLabelOpacity(qreal opacity);
    void setOverlay(Overlay overlay, qreal overlayScale = 1.0, qreal share = 1.0);
    [[nodiscard]] qreal labelOpacity() const { return labelOpacity_; }
    [[nodiscard]] Overlay overlay() const { return overlay_; }
    void setHorizontalOffset(qreal offset);

    [[nodiscard]] PressScale* press() const { return press_; }
    // The capsule (or, for tertiary, the label area) in widget coordinates, before press scaling.
    [[nodiscard]] QRectF capsuleRect() const;
    [[nodiscard]] QColor textColor() const;
    [[nodiscard]] qreal currentOpacity() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    [[nodiscard]] qreal labelWidth() const;
    void updateSizePolicy();

    QLButtonStyle style_;
    std::optional<SymbolName> symbol_;
    bool destructiveRole_ = false;
    bool default_ = false;
    QWidget* watchedWindow_ = nullptr;
    qreal labelOpacity_ = 1.0;
    Overlay overlay_ = Overlay::none;
    qreal overlayScale_ = 1.0;
    qreal overlayShare_ = 1.0;
    qreal offset_ = 0;
    PressScale* press_;
    QLSpinner* spinner_ = nullptr;
};
