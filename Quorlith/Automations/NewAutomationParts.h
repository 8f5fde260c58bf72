#pragma once

// The small widgets of the new-automation form: its icon tile, the bot chips, a titled switch and the
// attachment chips. Only the form uses them.

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

namespace NewAutomationParts {

inline QLText* caption(const QString& text) { return new QLText(text, QLFont::subheadline(QFont::DemiBold), QLText::Tone::secondary, 1); }

// The icon tile: the symbol in white, the large-title size, on its colour in an 84 x 84 square with
// continuous corners of 24; a pencil badge (caption size, 6 around it) on a glass disc, its own
// bottom trailing corner 6 right of and 6 below the tile's. The margin keeps the badge inside and the
// tile centred.
class IconTile final : public QToolButton {
public:
    static constexpr qreal margin = 17;
    static constexpr qreal side = 84;
    explicit IconTile(QWidget* parent) : QToolButton(parent) {
        setFixedSize(int(side + 2 * margin), int(side + 2 * margin));
        setAccessibleName(QStringLiteral("Icon and color"));
        setToolTip(QStringLiteral("Icon and color"));
        setFocusPolicy(Qt::StrongFocus);
    }
    void show(const QString& icon, const QString& hex) {
        icon_ = icon;
        hex_ = hex;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(margin, margin, side, side);
        const QColor base = colorFromHex(hex_);
        QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
        gradient.setColorAt(0, base.lighter(115));
        gradient.setColorAt(1, base);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(continuousRoundedRect(tile, 24));
        const qreal glyph = QLFont::largeTitle(QFont::DemiBold).pixelSize();
        if (const std::optional<SymbolName> name = SymbolName::find(icon_))
            Glyphs::paint(painter, QRectF(tile.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), *name, Qt::white);
        const qreal pencil = QLFont::caption(QFont::Bold).pixelSize();
        const qreal radius = pencil / 2 + 6;
        // The badge's own bottom trailing corner stands 6 right and 6 below the tile's.
        const QPointF corner = tile.bottomRight() + QPointF(6, 6);
        const QRectF badge(corner - QPointF(2 * radius, 2 * radius), QSizeF(2 * radius, 2 * radius));
        painter.setBrush(Color::paper());
        painter.drawEllipse(badge);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.06));
        painter.setPen(QPen(Color::separator(), 1));
        painter.drawEllipse(badge);
        Glyphs::paint(painter, badge.adjusted(6, 6, -6, -6), "pencil", Color::ink());
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Color::ink(), 2));
            painter.drawPath(continuousRoundedRect(tile.adjusted(-2, -2, 2, 2), 26));
        }
    }

private:
    QString icon_;
    QString hex_;
};

// The chosen chip's frame: 2 wide in the label colour, inside a rounded rectangle of radius 16, over
// the chip; its opacity follows the choice.
class ChipFrame final : public QWidget {
public:
    explicit ChipFrame(QWidget* chip) : QWidget(chip) {
        setObjectName(QStringLiteral("newAutomation.bot.frame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        chip->installEventFilter(this);
        setGeometry(chip->rect());
        raise();
    }
    void setShown(qreal shown) {
        shown_ = shown;
        update();
    }
    [[nodiscard]] qreal shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        if (shown_ <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = Color::ink();
        ink.setAlphaF(std::clamp(shown_, 0.0, 1.0));
        painter.setPen(QPen(ink, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15, 15);
    }

private:
    qreal shown_ = 0;
};

// A bot to pick: its face and name; the chosen one framed, its name in bold, its face moving.
class BotChip final : public ButtonRow {
public:
    // The spring a change of the chosen bot moves on (the 0.18 s ease-in-out under reduced motion).
    static QLMotion::Animation pickMotion() { return QLMotion::spring(0.2, 0.85); }

    BotChip(QWidget* content, UiKit& kit) : ButtonRow(content), content_(content) {
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(8, 10, 8, 10);
        column->setSpacing(6);
        face_ = new BotView(kit);
        column->addWidget(face_, 0, Qt::AlignHCenter);
        label_ = new QLText(QString(), QLFont::caption(), QLText::Tone::primary, 1);
        label_->setMaximumWidth(76);
        label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(label_);
        button()->setCheckable(true);
        frame_ = new ChipFrame(this);
    }
    static BotChip* make(UiKit& kit) { return new BotChip(new QWidget, kit); }
    // `moving`: the choice changed now, so the frame springs to its new state instead of jumping.
    void setChip(const BotLook& look, const QString& key, const QString& name, bool selected, bool moving = false) {
        BotViewInput input;
        input.look = look;
        input.key = key;
        input.size = 44;
        input.animated = selected;
        const BotViewInput& was = face_->input();
        if (!(was.look == look) || was.key != key || was.size != input.size || was.animated != selected) face_->setInput(input);
        label_->setText(name);
        label_->setTextFont(QLFont::caption(selected ? QFont::DemiBold : QFont::Normal));
        button()->setAccessibleName(name);
        button()->setChecked(selected);
        content_->setObjectName(selected ? QStringLiteral("chosenBot") : QString());
        const qreal target = selected ? 1.0 : 0.0;
        if (qFuzzyCompare(frame_->shown() + 1, target + 1) && !slide_) return;
        if (slide_) slide_->stop();
        if (!moving) {
            frame_->setShown(target);
            return;
        }
        QPointer<ChipFrame> frame = frame_;
        slide_ = QLMotion::run(frame_, frame_->shown(), target, pickMotion(), [frame](const QVariant& value) {
            if (frame) frame->setShown(value.toDouble());
        });
    }

private:
    QWidget* content_;
    BotView* face_;
    QLText* label_;
    ChipFrame* frame_ = nullptr;
    QPointer<QVariantAnimation> slide_;
};

// A switch led by its symbol, the symbol in a 24-wide box 10 before the text (so the text starts 34 in,
// where the hairline between two of them starts); a click on the symbol flips the switch too.
class SymbolSwitch final : public QWidget {
public:
    SymbolSwitch(SymbolName symbol, const QString& text, QWidget* parent) : QWidget(parent) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(10);
        auto* glyph = new QLGlyph(symbol, 17, false, this);
        glyph->setObjectName(QStringLiteral("symbol"));
        glyph->setFixedWidth(24);
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(glyph, 0, Qt::AlignVCenter);
        switch_ = new QLSwitch(text, this);
        line->addWidget(switch_, 1);
    }
    [[nodiscard]] QLSwitch* toggle() const { return switch_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) switch_->click();
    }

private:
    QLSwitch* switch_;
};

// One attached name in a capsule outline, with its remove button ("Remove " and the name).
class AttachmentChip final : public QWidget {
public:
    explicit AttachmentChip(std::function<void()> remove) {
        setObjectName(QStringLiteral("newAutomation.attachment"));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(4);
        // The paperclip in the caption-2 size before the name.
        auto* clip = new QLGlyph("paperclip", QLFont::caption2().pixelSize(), false, this);
        clip->setObjectName(QStringLiteral("newAutomation.attachment.clip"));
        line->addWidget(clip, 0, Qt::AlignVCenter);
        name_ = new QLabel(this);
        name_->setFont(QLFont::caption());
        name_->setTextFormat(Qt::PlainText);
        line->addWidget(name_);
        remove_ = new QToolButton(this);
        remove_->setObjectName(QStringLiteral("newAutomation.attachment.remove"));
        remove_->setAutoRaise(true);
        remove_->setFocusPolicy(Qt::StrongFocus);
        paintRemove();
        connect(remove_, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
        line->addWidget(remove_);
    }
    void setName(const QString& name) {
        name_->setText(name);
        remove_->setAccessibleName(QStringLiteral("Remove ") + name);
        remove_->setToolTip(QStringLiteral("Remove ") + name);
    }

    // The remove mark's side: the caption-2 size.
    [[nodiscard]] static int removeSide() { return QLFont::caption2().pixelSize(); }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The mark is a pixmap in the ink of its appearance: drawn again when the appearance changes.
        if (event->type() == QEvent::PaletteChange) paintRemove();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        painter.setPen(QPen(Color::separator(), 0.5));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }

private:
    void paintRemove() {
        const int side = removeSide();
        remove_->setIcon(QIcon(Glyphs::pixmap("xmark", side, Color::ink(), devicePixelRatioF())));
        remove_->setIconSize(QSize(side, side));
    }

    QLabel* name_;
    QToolButton* remove_;
};

}  // namespace NewAutomationParts
