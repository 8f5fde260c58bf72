/*
 * Shows one date or time value of a card as a label beside a picker, and keeps the two in step
 * with the card's data model. Values flow in through refresh, which reads the stored text with
 * date and puts it in the picker. They flow out through setDate, which writes the picked moment
 * back as text. The context's dataChanged signal starts each later refresh, and the updating_ flag
 * keeps such a refresh from being taken for a pick.
 */
#include "Quorlith/Cards/A2UIDateRow.h"

#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// For the screen only: setDate stores the text of A2UIDates::format instead. A stored
// "2026-12-15T10:30" shows as "Dec 15, 2026  10:30 AM".
QString displayFormat(A2UIDateMode mode) {
    switch (mode) {
    case A2UIDateMode::dateAndTime: return QStringLiteral("MMM d, yyyy  h:mm AP");
    case A2UIDateMode::date: return QStringLiteral("MMM d, yyyy");
    case A2UIDateMode::time: return QStringLiteral("h:mm AP");
    }
    return {};
}

// The date field of a card: Tab goes on to the card's next control rather than through the field's
// parts (month, day, year, hour...), which the arrow keys move between.
class CardDateEdit final : public QDateTimeEdit {
public:
    using QDateTimeEdit::QDateTimeEdit;

protected:
    // Calls QWidget's version directly, passing over QDateTimeEdit's own, which would step through
    // the sections first.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

}

A2UIDateRow::A2UIDateRow(A2UIContext* ctx, A2UIComponent component, QWidget* parent, std::function<QDateTime()> now)
    : QWidget(parent), ctx_(ctx), component_(std::move(component)), mode_(A2UIDates::modeOf(component_)),
      now_(std::move(now)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QWidget(this);
    line->setMinimumHeight(52);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    label_ = new QLText(label(), QLFont::body(), QLText::Tone::primary, 0, line);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    picker_ = new CardDateEdit(line);
    picker_->setObjectName(ctx_->prefix() + QLatin1Char('.') + component_.id);
    // A time alone has no day to choose, so it gets no calendar.
    picker_->setCalendarPopup(mode_ != A2UIDateMode::time);
    picker_->setDisplayFormat(displayFormat(mode_));
    picker_->setTimeSpec(Qt::LocalTime);
    picker_->setEnabled(ctx_->interactive());
    if (const auto bounds = range()) picker_->setDateTimeRange(bounds->first, bounds->second);
    // The picker takes ink as its accent (the chosen part, the calendar's chosen day), in either appearance.
    const auto tint = [picker = picker_] {
        QPalette colors = picker->palette();
        colors.setColor(QPalette::Highlight, Color::ink());
        colors.setColor(QPalette::HighlightedText, Color::paper());
        picker->setPalette(colors);
    };
    tint();
    new AppearanceWatch(picker_, tint);
    row->addWidget(picker_, 0, Qt::AlignVCenter);
    layout->addWidget(line);
    layout->addWidget(new QLRowDivider(0, this));
    // The first fill runs before the connection below, so neither the range nor the starting
    // moment can reach setDate.
    refresh();
    connect(picker_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& moment) {
        if (!updating_) setDate(moment);
    });
    connect(ctx_, &A2UIContext::dataChanged, this, &A2UIDateRow::refresh);
}

QString A2UIDateRow::label() const {
    // A label that gives no text, such as a boolean or an object, falls back to the mode's
    // default.
    if (component_.props.contains(QStringLiteral("label")))
        if (const auto text = ctx_->data().text(component_.props.value(QStringLiteral("label")))) return *text;
    return A2UIDates::defaultLabel(mode_);
}

std::optional<std::pair<QDateTime, QDateTime>> A2UIDateRow::range() const {
    // A time alone is placed on today, here and in date(): "09:00" to "17:00" on 4 March bounds
    // the picker to those hours of 4 March.
    const QDate today = now_().date();
    const QJsonValue min = component_.props.value(QStringLiteral("min"));
    const QJsonValue max = component_.props.value(QStringLiteral("max"));
    const auto low = min.isString() ? A2UIDates::read(min.toString(), mode_, today) : std::nullopt;
    const auto high = max.isString() ? A2UIDates::read(max.toString(), mode_, today) : std::nullopt;
    if (!low && !high) return std::nullopt;
    // A missing side is left wide open: "min" of "2026-05-01" alone allows 2026-05-01 00:00 to
    // 9999-12-31 23:59.
    const QDateTime lower = low.value_or(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    const QDateTime upper = high.value_or(QDateTime(QDate(9999, 12, 31), QTime(23, 59)));
    if (lower > upper) return std::nullopt;
    return std::pair{lower, upper};
}

QDateTime A2UIDateRow::date() const {
    const QDateTime now = now_();
    // A missing binding, a missing or non-string value and unreadable text all end at the present
    // moment.
    if (const std::optional<QString> path = component_.valuePath())
        if (const auto stored = ctx_->data().value(*path); stored && stored->isString())
            if (const auto moment = A2UIDates::read(stored->toString(), mode_, now.date())) return *moment;
    return now;
}

void A2UIDateRow::setDate(const QDateTime& moment) {
    const std::optional<QString> path = component_.valuePath();
    if (!path) return;
    // The change is made on a copy and handed back whole through setData. The stored form has no
    // seconds, so 14:35:20 is written as "14:35" in time mode.
    A2UIDataModel model = ctx_->data();
    model.set(A2UIDates::format(moment, mode_), *path);
    ctx_->setData(model);
}

void A2UIDateRow::refresh() {
    label_->setText(label());
    picker_->setAccessibleName(label());
    // setDateTime emits dateTimeChanged just as a pick does; without the flag, showing the present
    // moment for an empty value would write it to the model.
    updating_ = true;
    picker_->setDateTime(date().toLocalTime());
    updating_ = false;
}

#include "moc_A2UIDateRow.cpp"
