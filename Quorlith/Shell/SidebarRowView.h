#pragma once

// The sidebar's rows: their pieces (count, status dot, rename field, new-dot) and the row content each
// record gets once and brings up to date through its setters. Read by MacSidebar.cpp alone.

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/ChatScreen/InlineRenameField.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Mind/MindCell.h"
#include "Quorlith/Shell/MacSidebarRow.h"
#include "Quorlith/Views/MainBotBadge.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace {

// A row's one line of text: cut with an ellipsis (at the end unless told otherwise) when the sidebar is
// narrower than it, the whole text then in its tooltip. The label keeps the whole text; only its drawing is cut. A secondary
// line takes the secondary colour of the appearance in force each time it is drawn.
class RowLine final : public QLabel {
public:
    RowLine(const QString& text, bool secondary, QWidget* parent) : QLabel(text, parent), secondary_(secondary) {}

    [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    void setElideMode(Qt::TextElideMode mode) {
        elide_ = mode;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QColor ink = secondary_ ? Color::secondary() : palette().color(QPalette::WindowText);
        if (wordWrap()) {
            if (palette().color(QPalette::WindowText) != ink) {
                QPalette inked = palette();
                inked.setColor(QPalette::WindowText, ink);
                setPalette(inked);
            }
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setPen(ink);
        painter.setFont(font());
        const QRect box = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), elide_, box.width());
        painter.drawText(box, int(alignment()) | Qt::TextSingleLine, shown);
        // The tooltip is this line's own only while it cuts; a tooltip set from outside stays.
        const bool cut = shown != text();
        if (cut && toolTip() != text()) {
            setToolTip(text());
            tipIsOurs_ = true;
        } else if (!cut && tipIsOurs_) {
            setToolTip(QString());
            tipIsOurs_ = false;
        }
    }

private:
    bool secondary_;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    bool tipIsOurs_ = false;
};

enum class LineTone { primary, secondary };

QLabel* label(const QString& text, const QFont& font, QWidget* parent, LineTone tone = LineTone::primary) {
    auto* made = new RowLine(text, tone == LineTone::secondary, parent);
    made->setFont(font);
    made->setTextFormat(Qt::PlainText);
    return made;
}

QLGlyph* glyph(const QString& name, qreal size, QWidget* parent) {
    return new QLGlyph(SymbolName::find(name).value_or(SymbolName("circle")), size, false, parent);
}

// The count on a row: a small grey capsule, hidden at 0.
class Badge final : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) {
        setFont(QLFont::caption(QFont::DemiBold));
        setObjectName(QStringLiteral("sidebar.badge"));
    }
    void setCount(int count) {
        const QString text = QString::number(count);
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text_);
        updateGeometry();
        update();
    }
    [[nodiscard]] QSize sizeHint() const override {
        const int width = fontMetrics().horizontalAdvance(text_) + 12;
        return {qMax(width, 18), 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.12));
        const QRectF box = rect();
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(Color::secondary());
        painter.drawText(box, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// This computer's dot: green while online or working, a faint grey otherwise.
class StatusDot final : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(7, 7);
        setOn(false);
    }
    void setOn(bool on) {
        on_ = on;
        setObjectName(on ? QStringLiteral("sidebar.thismac.on") : QStringLiteral("sidebar.thismac.off"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(on_ ? Color::positive() : Color::withOpacity(Color::secondary(), 0.5));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool on_ = false;
};

}

// The dot on a row with something new: a small filled circle in the accent colour.
class Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sidebar.dot"));
        setAccessibleName(QStringLiteral("New"));
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x0a, 0x84, 0xff));
        painter.drawEllipse(QRectF(rect()));
    }
};

namespace {

// A row's content, made once for its record and brought up to date through its setters: a new title,
// count or state sets the piece it touches, so a face keeps its motion and a rename being typed keeps
// its field, its words and its caret.
class SidebarRowView final : public QWidget {
public:
    enum class Shape { header, face, place, chat, note, thisMac };

    SidebarRowView(Shape shape, const QString& identifier, QWidget* parent) : QWidget(parent), shape_(shape) {
        setObjectName(identifier);
        line_ = new QHBoxLayout(this);
        line_->setContentsMargins(8, 4, 8, 4);
        line_->setSpacing(10);
        switch (shape) {
        case Shape::header:
            line_->setContentsMargins(8, 10, 8, 2);
            title_ = label(QString(), QLFont::caption(QFont::DemiBold), this, LineTone::secondary);
            line_->addWidget(title_);
            break;
        case Shape::face:
        case Shape::chat:
            title_ = label(QString(), QLFont::body(), this);
            title_->setObjectName(identifier + QStringLiteral(".name"));
            title_->setMinimumWidth(0);
            line_->addWidget(title_, 1);
            break;
        case Shape::place:
            // Mind's place wears Mind's own drawn icon, standing still.
            if (identifier == QLatin1String("sidebar.mind")) line_->addWidget(new MindCell(MindCell::Style::cluster, 16, false, this));
            else line_->addWidget(symbol_ = glyph(QStringLiteral("circle"), 16, this));
            title_ = label(QString(), QLFont::body(), this);
            title_->setObjectName(identifier + QStringLiteral(".name"));
            line_->addWidget(title_, 1);
            break;
        case Shape::note:
            title_ = label(QString(), QLFont::caption(), this, LineTone::secondary);
            title_->setWordWrap(true);
            line_->addWidget(title_, 1);
            break;
        case Shape::thisMac: {
            auto* laptop = glyph(QStringLiteral("laptopcomputer"), 16, this);
            laptop->setFixedWidth(20);
            line_->addWidget(laptop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            title_ = label(QString(), QLFont::body(), this);
            texts->addWidget(title_);
            detail_ = label(QString(), QLFont::caption(), this, LineTone::secondary);
            detail_->setObjectName(QStringLiteral("sidebar.thismac.status"));
            texts->addWidget(detail_);
            line_->addLayout(texts, 1);
            // A spacer of at least 4 between the texts and the dot, the row's 10 on either side of it
            // (the layout puts its spacing between the texts and the dot only once).
            line_->addSpacing(4 + 10);
            status_ = new StatusDot(this);
            line_->addWidget(status_);
            break;
        }
        }
    }

    [[nodiscard]] Shape shape() const { return shape_; }

    void setTitle(const QString& title) {
        if (accessibleName() != title) setAccessibleName(title);
        title_->setText(title);
    }
    void setDetail(const QString& detail) {
        if (detail_) detail_->setText(detail);
    }
    void setSymbol(const QString& name) {
        if (symbol_) symbol_->setName(SymbolName::find(name).value_or(SymbolName("circle")));
    }
    // A place's count and its dot stand after its name while there is one (nothing for a count of 0).
    void setBadge(int count) {
        if (shape_ != Shape::place) return;
        if (count <= 0) {
            delete badge_.data();
            return;
        }
        if (!badge_) {
            badge_ = new Badge(this);
            line_->insertWidget(line_->indexOf(title_) + 1, badge_);
            // Shown now, not when control returns: the row's height is read from its pieces at once.
            badge_->show();
        }
        badge_->setCount(count);
    }
    void setDot(bool shown) {
        if (shape_ != Shape::place || shown == bool(dot_)) return;
        if (!shown) {
            delete dot_.data();
            return;
        }
        dot_ = new Dot(this);
        line_->addWidget(dot_);
        dot_->show();
    }
    void setOn(bool on) {
        if (status_) status_->setOn(on);
    }
    // The bot's face before its name, in the main bot's larger size and bolder name or a bot's.
    void setFace(UiKit& kit, const BotLook& look, const QString& key, bool main, BotLayerView::Backdrop backdrop) {
        BotViewInput input;
        input.look = look;
        input.key = key;
        input.size = main ? 24 : 22;
        if (!face_) {
            face_ = new BotView(kit, input, this);
            face_->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The face paints its row's colour itself, so its frames leave the list beneath alone.
            face_->setBackdrop(std::move(backdrop));
            line_->insertWidget(0, face_);
            title_->setFont(main ? QLFont::body(QFont::DemiBold) : QLFont::body());
            // The main bot's name wears its crown, just after the name.
            if (main) {
                line_->setStretchFactor(title_, 0);
                line_->insertWidget(line_->indexOf(title_) + 1, new MainBotBadge(11, false, this));
                line_->addStretch(1);
            }
        } else if (face_->input().look != look || face_->input().key != key) {
            face_->setInput(input);
        }
    }
    // The chat's name, or the field it is renamed in while it is: the field is made once when the
    // rename starts and stays, whatever the chat's title or place does, until the rename ends.
    void setRenaming(bool renaming, const QString& start, std::function<void(QString)> commit, std::function<void()> cancel) {
        if (renaming == bool(field_)) return;
        title_->setVisible(!renaming);
        if (!renaming) {
            delete field_.data();
            return;
        }
        // Saving or cancelling rebuilds the list, which deletes this field: both run once, after the
        // key or click that asked for them.
        auto once = std::make_shared<bool>(false);
        auto later = [once](std::function<void()> action) {
            if (std::exchange(*once, true)) return;
            QTimer::singleShot(0, qApp, std::move(action));
        };
        auto* field = new InlineRenameField(
            start, [later, commit = std::move(commit)](const QString& text) { later([commit, text] { commit(text); }); },
            [later, cancel = std::move(cancel)] { later(cancel); }, this);
        field_ = field;
        line_->addWidget(field, 1);
        // Shown now: a piece added to a row on screen stays hidden until control returns, and the row's
        // height is read from what shows.
        field->show();
    }

private:
    Shape shape_;
    QHBoxLayout* line_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLGlyph* symbol_ = nullptr;
    QPointer<Badge> badge_;
    QPointer<Dot> dot_;
    StatusDot* status_ = nullptr;
    BotView* face_ = nullptr;
    QPointer<InlineRenameField> field_;
};


}
