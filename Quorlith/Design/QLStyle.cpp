#include "Quorlith/Design/QLStyle.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QIconEngine>
#include <QLayout>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QTextDocument>
#include <QStyleOptionFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSpinBox>
#include <QStyleOptionToolButton>
#include <QTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QTextCharFormat>
#include <QToolButton>
#include <QStyleOptionSlider>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// The thumb's place along the track: its length follows the visible share of the content.
QRect thumbRect(const QStyleOptionSlider& bar) {
    const QRect track = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? track.width() : track.height();
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int thumb = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar.pageStep);
        thumb = int(qint64(length) * page / (range + page));
    }
    thumb = std::clamp(thumb, std::min(QLStyle::thumbMinimum, length), length);
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - thumb,
                                                      bar.upsideDown);
    return horizontal ? QRect(track.left() + start, track.top(), thumb, track.height())
                      : QRect(track.left(), track.top() + start, track.width(), thumb);
}

// A standard icon that asks the base style for itself the first time anything needs it: every call is
// handed to that icon, so a drawn, measured or tested icon is exactly the base style's. The widget and
// the option the icon was asked with are kept for that moment (the option only as far as the style
// reads it for icons: state, direction, palette).
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option, const QWidget* widget)
        : style_(style), which_(which), widget_(const_cast<QWidget*>(widget)) {
        if (option) option_.emplace(*option);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIcon(style_, which_, option_ ? &*option_ : nullptr, widget_);
        copy->resolved_ = resolved_;
        return copy;
    }

private:
    QIcon& icon() {
        if (!resolved_) {
            resolved_ = style_ ? style_->standardIcon(which_, option_ ? &*option_ : nullptr, widget_) : QIcon();
            option_.reset();
        }
        return *resolved_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QStyleOption> option_;
    QPointer<QWidget> widget_;
    std::optional<QIcon> resolved_;
};

// The soft fill a control takes under the pointer and while pressed (ink over the paper).
QColor hoverFill(const QStyleOption& option) {
    if (!(option.state & QStyle::State_Enabled)) return Qt::transparent;
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) return Color::withOpacity(Color::ink(), 0.12);
    if (option.state & QStyle::State_MouseOver) return Color::withOpacity(Color::ink(), 0.06);
    return Qt::transparent;
}

bool ringShows(const QStyleOption& option, const QWidget* widget) {
    return (option.state & QStyle::State_HasFocus) && widget && FocusRing::shows(widget);
}

// A field's box: the paper a little darker, a hairline edge that darkens under the pointer, and the
// focus ring while the keyboard is in it.
void paintFieldBox(QPainter& painter, const QStyleOption& option, const QWidget* widget, bool raised) {
    const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!(option.state & QStyle::State_Enabled)) painter.setOpacity(0.5);
    painter.setBrush(raised ? Color::withOpacity(Color::ink(), (option.state & QStyle::State_MouseOver) ? 0.07 : 0.04) : option.palette.base().color());
    const bool hover = (option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled);
    painter.setPen(QPen(hover ? Color::withOpacity(Color::ink(), 0.3) : Color::separator(), 1));
    painter.drawRoundedRect(box, QLStyle::fieldRadius, QLStyle::fieldRadius);
    painter.restore();
    if (ringShows(option, widget)) FocusRing::paint(painter, QRectF(option.rect), QLStyle::fieldRadius, option.palette);
}

// A small chevron, pointing down, or up when `up`.
// The width a drop-down's open list needs to show every item whole: the widest item's words with the
// room a menu item keeps before and after them (the check column and margins that the menu text's
// cut leaves), the frames around the list, and the scroll bar when not every item fits.
int popupListWidth(const QComboBox& combo) {
    const QAbstractItemView* view = combo.view();
    if (!view || combo.count() == 0) return 0;
    // The list draws its items in the control's font, which a screen may have set apart from the list's.
    const QFontMetrics metrics(combo.font());
    const QFontMetrics listMetrics(view->font());
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i) {
        const int icon = combo.itemIcon(i).isNull() ? 0 : combo.iconSize().width() + 4;
        const QString text = combo.itemText(i);
        widest = std::max(widest, std::max(metrics.horizontalAdvance(text), listMetrics.horizontalAdvance(text)) + icon);
    }
    // An item is at least a line and its tint's room high; its check column grows with that height.
    const int rowHeight = std::max(view->sizeHintForRow(0), std::max(metrics.height(), listMetrics.height()) + 14);
    const int checkColumn = std::max(int(rowHeight * 0.79), 21);
    // A little more: the list lays its rows out a few pixels inside its own edge.
    int width = widest + 4 + checkColumn + 3 + 15 + 12 + 2 * view->frameWidth();
    if (const auto* container = qobject_cast<const QFrame*>(view->parentWidget())) {
        width += 2 * container->frameWidth();
        if (const QLayout* layout = container->layout()) width += layout->contentsMargins().left() + layout->contentsMargins().right();
    }
    if (combo.count() > combo.maxVisibleItems()) width += combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    return width;
}

// A calendar in the kit's look: paper behind it, days in ink (weekends too), the chosen day under ink,
// the weekday names in the secondary tone, chevrons for the months, no week numbers, and the bar over
// it the paper's, not the desktop's accent. Dressed again whenever the appearance changes.
void dressCalendar(QCalendarWidget* calendar) {
    if (calendar->property("qlDressed").toBool()) return;
    calendar->setProperty("qlDressed", true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    const QPointer<QCalendarWidget> guarded(calendar);
    const auto apply = [guarded] {
        QCalendarWidget* shown = guarded.data();
        if (!shown) return;
        QPalette colors = shown->palette();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
            colors.setColor(role, Color::paper());
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) colors.setColor(role, Color::ink());
        colors.setColor(QPalette::Highlight, Color::ink());
        colors.setColor(QPalette::HighlightedText, Color::paper());
        shown->setPalette(colors);
        if (auto* bar = shown->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
            bar->setBackgroundRole(QPalette::Window);
            bar->setPalette(colors);
        }
        // The month and year buttons write their words in the highlighted text colour: ink on the
        // paper bar (the chosen day keeps paper on ink).
        QPalette buttonColors = colors;
        buttonColors.setColor(QPalette::HighlightedText, Color::ink());
        for (auto* button : shown->findChildren<QToolButton*>()) button->setPalette(buttonColors);
        const qreal ratio = shown->devicePixelRatioF();
        if (auto* back = shown->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
            back->setIcon(QIcon(Glyphs::pixmap(SymbolName("chevron.left"), 14, Color::ink(), ratio)));
        if (auto* forward = shown->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
            forward->setIcon(QIcon(Glyphs::pixmap(SymbolName("chevron.right"), 14, Color::ink(), ratio)));
        QTextCharFormat day;
        day.setForeground(Color::ink());
        for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday) shown->setWeekdayTextFormat(Qt::DayOfWeek(weekday), day);
        QTextCharFormat header;
        header.setForeground(Color::secondary());
        header.setBackground(Color::paper());
        shown->setHeaderTextFormat(header);
    };
    apply();
    new AppearanceWatch(calendar, apply);
}

// A text box one types into (not a text shown read-only).
bool isTypedInto(const QAbstractScrollArea* area) {
    if (const auto* edit = qobject_cast<const QTextEdit*>(area)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(area)) return !edit->isReadOnly();
    return false;
}

void paintChevron(QPainter& painter, const QRectF& box, bool up, const QColor& color) {
    painter.save();
    if (up) {
        painter.translate(box.center());
        painter.rotate(180);
        painter.translate(-box.center());
    }
    Glyphs::paint(painter, box, "chevron.down", color);
    painter.restore();
}

QRectF centredSquare(const QRect& in, qreal side) {
    return {in.center().x() + 0.5 - side / 2, in.center().y() + 0.5 - side / 2, side, side};
}

// Read-only text (a selectable label, a read-only text view) answers a right click with the
// application's own menu while it has something to offer: Copy and Select All while text is selected,
// Copy Link on a link. Otherwise the click goes on to what holds the text (a chat row's own menu).
class TextViewMenus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QString selected;
        QString link;
        std::function<void()> selectAll;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const Qt::TextInteractionFlags flags = label->textInteractionFlags();
            if (!(flags & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse))) return false;
            selected = label->selectedText();
            link = label->property("qlHoveredLink").toString();
            if (flags & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
                selectAll = [label = QPointer<QLabel>(label)] {
                    if (label) label->setSelection(0, int(label->text().size()));
                };
        } else if (auto* text = qobject_cast<QTextEdit*>(widget->parentWidget()); text && text->viewport() == widget) {
            if (!text->isReadOnly()) return false;
            selected = text->textCursor().selectedText();
            link = text->anchorAt(menuEvent->pos());
            selectAll = [text = QPointer<QTextEdit>(text)] {
                if (text) text->selectAll();
            };
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget->parentWidget()); plain && plain->viewport() == widget) {
            if (!plain->isReadOnly()) return false;
            selected = plain->textCursor().selectedText();
            selectAll = [plain = QPointer<QPlainTextEdit>(plain)] {
                if (plain) plain->selectAll();
            };
        } else {
            return false;
        }
        if (selected.isEmpty() && link.isEmpty()) {
            // Nothing of the text's own: the holder's menu, never the stock one.
            event->ignore();
            return true;
        }
        auto* menu = new QMenu(widget);
        menu->setObjectName(QStringLiteral("textMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (!selected.isEmpty()) {
            // A selection across paragraphs holds paragraph separators, not line breaks.
            QString copied = selected;
            copied.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
            menu->addAction(QStringLiteral("Copy"), menu, [copied] { QGuiApplication::clipboard()->setText(copied); });
        }
        if (!link.isEmpty()) menu->addAction(QStringLiteral("Copy Link"), menu, [link] { QGuiApplication::clipboard()->setText(link); });
        if (selectAll) menu->addAction(QStringLiteral("Select All"), menu, selectAll);
        menu->popup(menuEvent->globalPos());
        event->accept();
        return true;
    }
};

}

QLStyle::QLStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int QLStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return barExtent;
    case PM_ScrollBarSliderMin: return thumbMinimum;
    case PM_SliderLength: return sliderKnob;
    case PM_SliderThickness: return sliderKnob + 4;
    case PM_SliderControlThickness: return sliderKnob;
    case PM_MenuHMargin: return 4;
    case PM_MenuVMargin: return 4;
    case PM_MenuPanelWidth: return 1;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect QLStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                              const QWidget* widget) const {
    if (control == CC_ComboBox && sub == SC_ComboBoxListBoxPopup) {
        // A drop-down's list is at least as wide as its widest item, however narrow the closed control.
        QRect list = QProxyStyle::subControlRect(control, option, sub, widget);
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) list.setWidth(std::max(list.width(), popupListWidth(*combo)));
        return list;
    }
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect thumb = thumbRect(*bar);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect track = bar->rect;
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine: return {};
    case SC_ScrollBarGroove: return track;
    case SC_ScrollBarSlider: return thumb;
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(track.left(), track.top(), thumb.left() - track.left(), track.height())
                          : QRect(track.left(), track.top(), track.width(), thumb.top() - track.top());
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(thumb.right() + 1, track.top(), track.right() - thumb.right(), track.height())
                          : QRect(track.left(), thumb.bottom() + 1, track.width(), track.bottom() - thumb.bottom());
    default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

QRect QLStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    QRect made = QProxyStyle::subElementRect(element, option, widget);
    if (element != SE_LineEditContents) return made;
    // Inside a spin or combo box the box's own edit field decides.
    if (widget && (qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) || qobject_cast<const QComboBox*>(widget->parentWidget())))
        return made;
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (!frame || frame->lineWidth <= 0) return made;
    // A boxed field's words start well inside its rounded edge (the field adds a margin of its own).
    constexpr int fieldMargin = 2;
    const QRect box = option->rect;
    made.setLeft(std::max(made.left(), box.left() + fieldTextInset - fieldMargin));
    made.setRight(std::min(made.right(), box.right() - (fieldTextInset - fieldMargin)));
    return made;
}

QStyle::SubControl QLStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                  const QPoint& position, const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(position)) return sub;
    return SC_None;
}

void QLStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget) const {
    switch (control) {
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            if (bar->maximum <= bar->minimum) return;  // nothing to scroll: the track stays clear
            const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
            const QRectF thumb = QRectF(thumbRect(*bar)).adjusted(2.5, 2.5, -2.5, -2.5);
            const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
            QPainterPath shape;
            shape.addRoundedRect(thumb, radius, radius);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(shape, Color::withOpacity(Color::ink(), active ? 0.45 : 0.25));
            painter->restore();
            return;
        }
        break;
    case CC_Slider:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // A thin track, ink up to the knob; the knob a round paper disc with a hairline edge.
            const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
            const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
            const bool horizontal = slider->orientation == Qt::Horizontal;
            const QPointF knob = QRectF(handle).center();
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            if (!(slider->state & State_Enabled)) painter->setOpacity(0.4);
            painter->setPen(Qt::NoPen);
            const qreal half = sliderTrack / 2.0;
            const QRectF track = horizontal ? QRectF(groove.left() + 2, knob.y() - half, groove.width() - 4, sliderTrack)
                                            : QRectF(knob.x() - half, groove.top() + 2, sliderTrack, groove.height() - 4);
            painter->setBrush(Color::withOpacity(Color::ink(), 0.14));
            painter->drawRoundedRect(track, half, half);
            const bool fromStart = horizontal ? !slider->upsideDown : slider->upsideDown;
            QRectF filled = track;
            if (horizontal) {
                if (fromStart) filled.setRight(knob.x());
                else filled.setLeft(knob.x());
            } else if (fromStart) {
                filled.setBottom(knob.y());
            } else {
                filled.setTop(knob.y());
            }
            painter->setBrush(Color::ink());
            painter->drawRoundedRect(filled, half, half);
            const QRectF disc(knob.x() - sliderKnob / 2.0 + 0.5, knob.y() - sliderKnob / 2.0 + 0.5, sliderKnob - 1, sliderKnob - 1);
            painter->setBrush(Color::withOpacity(QColor(Qt::black), 0.10));
            painter->drawEllipse(disc.translated(0, 1));
            painter->setBrush(slider->state & State_Sunken ? Color::withOpacity(Color::paper(), 0.92) : Color::paper());
            painter->setPen(QPen(Color::withOpacity(Color::ink(), 0.22), 1));
            painter->drawEllipse(disc);
            painter->restore();
            if (ringShows(*slider, widget)) {
                QPainterPath ring;
                ring.addEllipse(disc.adjusted(-2, -2, 2, 2));
                FocusRing::paint(*painter, ring, slider->palette);
            }
            return;
        }
        break;
    case CC_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            if (combo->frame) paintFieldBox(*painter, *combo, widget, !combo->editable);
            const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            paintChevron(*painter, centredSquare(arrow, 10), false, Color::secondary());
            return;
        }
        break;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            if (spin->frame) paintFieldBox(*painter, *spin, widget, false);
            if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
                const QRect up = subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget);
                const QRect down = subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
                const auto tone = [&](QAbstractSpinBox::StepEnabledFlag step) {
                    return (spin->stepEnabled & step) && (spin->state & State_Enabled) ? Color::secondary() : Color::tertiary();
                };
                paintChevron(*painter, centredSquare(up, 8), true, tone(QAbstractSpinBox::StepUpEnabled));
                paintChevron(*painter, centredSquare(down, 8), false, tone(QAbstractSpinBox::StepDownEnabled));
            }
            return;
        }
        break;
    case CC_ToolButton:
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option); tool && !(tool->features & QStyleOptionToolButton::MenuButtonPopup)) {
            // No bevel: a soft rounded fill under the pointer and while pressed, the ring for the keyboard.
            const QRect button = subControlRect(CC_ToolButton, tool, SC_ToolButton, widget);
            const QColor fill = hoverFill(*tool);
            if (fill.alpha() > 0) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(fill);
                painter->drawRoundedRect(QRectF(button), fieldRadius, fieldRadius);
                painter->restore();
            }
            QStyleOptionToolButton label = *tool;
            label.state &= ~(State_Sunken | State_On | State_MouseOver);
            const int margin = pixelMetric(PM_DefaultFrameWidth, tool, widget);
            label.rect = button.adjusted(margin, margin, -margin, -margin);
            drawControl(CE_ToolButtonLabel, &label, painter, widget);
            if (ringShows(*tool, widget)) FocusRing::paint(*painter, QRectF(button), fieldRadius, tool->palette);
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void QLStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_PanelButtonCommand: {
        // A push button of the desktop's (a file chooser's, a page tab): the kit's capsule, ink while
        // checked, outlined otherwise.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min(box.height() / 2, 18.0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(option->state & State_Enabled)) painter->setOpacity(0.4);
        if (option->state & State_On) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Color::ink());
        } else {
            painter->setPen(QPen(Color::separator(), 1));
            painter->setBrush(hoverFill(*option));
        }
        painter->drawRoundedRect(box, radius, radius);
        painter->restore();
        if (ringShows(*option, widget)) FocusRing::paint(*painter, QRectF(option->rect), radius, option->palette);
        return;
    }
    case PE_FrameFocusRect:
        // Buttons show the kit's ring; the stock dotted frame would sit beside it.
        if (qobject_cast<const QAbstractButton*>(widget)) return;
        break;
    case PE_PanelLineEdit:
        // Inside a spin or combo box the box itself is the frame.
        if (widget && (qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) || qobject_cast<const QComboBox*>(widget->parentWidget())))
            return;
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            if (frame->lineWidth > 0) paintFieldBox(*painter, *option, widget, false);
            // A field without a box is a plain field: its words stand on what is behind it, never on a
            // rectangle of its own (a grey block on the dark page).
            return;
        }
        break;
    case PE_Frame:
        // A text box's frame is the field box every other field has.
        if (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) {
            paintFieldBox(*painter, *option, widget, false);
            return;
        }
        break;
    case PE_PanelMenu:
    case PE_FrameMenu:
        painter->save();
        painter->fillRect(option->rect, Color::paper());
        painter->setPen(QPen(Color::separator(), 1));
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// The room is the desktop style's own text box: the check column and margins before the words, the
// shortcut column and the right border after them.
QString QLStyle::fittedMenuText(const QStyleOptionMenuItem& item, const QWidget* menu) const {
    if (item.menuItemType == QStyleOptionMenuItem::Separator || item.text.isEmpty()) return item.text;
    const int inset = pixelMetric(PM_MenuHMargin, &item, menu) + pixelMetric(PM_MenuPanelWidth, &item, menu);
    const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
    const QString words = tab >= 0 ? item.text.left(tab) : item.text;
    const int checkColumn = std::max<int>(int(item.rect.height() * 0.79), std::max(item.maxIconWidth, 21));
    const int before = 4 + checkColumn + 3;
    // A menu held narrower than its widest item lays its items out at that width: what shows ends at
    // the menu's own edge.
    const int right = menu ? std::min(item.rect.right(), menu->width() - 1 - inset) : item.rect.right();
    const int room = right - item.rect.left() + 1 - before - 15 - item.reservedShortcutWidth + 1;
    const QFontMetrics metrics(item.font);
    if (room <= 0 || metrics.horizontalAdvance(QString(words).remove(QLatin1Char('&'))) <= room) return item.text;
    const QString cut = metrics.elidedText(words, Qt::ElideRight, room, Qt::TextShowMnemonic);
    return tab >= 0 ? cut + item.text.mid(tab) : cut;
}

void QLStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case CE_MenuItem:
    case CE_MenuBarItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // The item as the desktop lays it out, in ink on paper; the chosen one under a rounded ink tint
            // instead of the accent's block.
            QStyleOptionMenuItem plain = *item;
            const bool chosen = (item->state & State_Selected) && (item->state & State_Enabled) &&
                                item->menuItemType != QStyleOptionMenuItem::Separator;
            plain.state &= ~(State_Selected | State_Sunken);
            // A menu's items on its paper; a menu bar's titles on the bar's own colour.
            if (element == CE_MenuItem) {
                plain.palette.setColor(QPalette::Window, Color::paper());
                plain.palette.setColor(QPalette::Button, Color::paper());
            }
            plain.palette.setColor(QPalette::WindowText, Color::ink());
            plain.palette.setColor(QPalette::Text, Color::ink());
            plain.palette.setColor(QPalette::ButtonText, Color::ink());
            if (element == CE_MenuItem)
                plain.text = fittedMenuText(*item, qobject_cast<const QMenu*>(widget));
            QProxyStyle::drawControl(element, &plain, painter, widget);
            if (chosen) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(Color::withOpacity(Color::ink(), 0.08));
                const QRectF box = element == CE_MenuItem ? QRectF(item->rect).adjusted(2, 0.5, -2, -0.5) : QRectF(item->rect).adjusted(1, 2, -1, -2);
                painter->drawRoundedRect(box, 6, 6);
                painter->restore();
            }
            return;
        }
        break;
    case CE_PushButtonLabel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option); button && (button->state & State_On)) {
            QStyleOptionButton onInk = *button;
            onInk.palette.setColor(QPalette::ButtonText, Color::paper());
            QProxyStyle::drawControl(element, &onInk, painter, widget);
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize QLStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const {
    QSize made = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        // Room for the rounded tint around an item's words.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && item->menuItemType != QStyleOptionMenuItem::Separator) {
            made.rheight() += 6;
            // The menu itself adds the column of the words after a tab once for all its items; the
            // desktop's style counts it again for each, which left a blank column as wide as the words.
            made.rwidth() -= item->reservedShortcutWidth;
        }
    }
    return made;
}

void QLStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    if (!textMenus_) textMenus_ = new TextViewMenus(this);
    application->installEventFilter(textMenus_);
}

void QLStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) dressCalendar(calendar);
    // A text box one types into shows what its frame draws (the field box, or the page for a plain
    // one) and keeps its words as far from the box's edge as a one-line field does.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && isTypedInto(area)) {
        area->viewport()->setAutoFillBackground(false);
        if (area->frameShape() != QFrame::NoFrame) {
            const int frame = pixelMetric(PM_DefaultFrameWidth, nullptr, area);
            if (auto* edit = qobject_cast<QTextEdit*>(area)) edit->document()->setDocumentMargin(fieldTextInset - frame);
            if (auto* edit = qobject_cast<QPlainTextEdit*>(area)) edit->document()->setDocumentMargin(fieldTextInset - frame);
        }
    }
    // A label's link under the pointer, for the text menu's Copy Link.
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->property("qlLinkWatched").toBool()) {
        label->setProperty("qlLinkWatched", true);
        connect(label, &QLabel::linkHovered, label, [label](const QString& link) { label->setProperty("qlHoveredLink", link); });
    }
}

void QLStyle::unpolish(QApplication* application) {
    if (textMenus_) application->removeEventFilter(textMenus_);
    QProxyStyle::unpolish(application);
}

QIcon QLStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    return QIcon(new DeferredStandardIcon(baseStyle(), icon, option, widget));
}

int QLStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const {
    // A click on the track moves the thumb there, as the desktop's own thin bars do.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

#include "moc_QLStyle.cpp"
