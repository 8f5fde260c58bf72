#include "Quorlith/Work/ThinkingVerb.h"

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Shimmer.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

const QStringList ThinkingVerb::words = {
    QStringLiteral("Percolating"), QStringLiteral("Noodling"), QStringLiteral("Tinkering"), QStringLiteral("Untangling"),
    QStringLiteral("Brewing"),     QStringLiteral("Mulling"),  QStringLiteral("Puzzling"),  QStringLiteral("Sketching"),
    QStringLiteral("Wrangling"),   QStringLiteral("Simmering")};

ThinkingVerb::ThinkingVerb(ChatClock& clock, std::optional<QString> server, int start, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      server_(std::move(server)),
      index_(std::max(0, start)),
      shimmer_(new Shimmer(*this, QLMotion::systemReduceMotion())) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ThinkingVerb::~ThinkingVerb() { delete wait_; }

void ThinkingVerb::setServer(std::optional<QString> server) {
    const bool wasAbsent = !server_;
    server_ = std::move(server);
    update();
    // Cycling is keyed on whether the service gives a word: it starts again from the current index.
    if (wasAbsent != !server_) follow();
}

QString ThinkingVerb::text() const {
    const QString word = server_ && !server_->isEmpty() ? *server_ : words.at(index_ % words.size());
    return word + QStringLiteral("...");
}

QSize ThinkingVerb::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

QSize ThinkingVerb::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void ThinkingVerb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void ThinkingVerb::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

void ThinkingVerb::follow() {
    // A word from the service never cycles, even an empty one.
    const bool cycle = isVisible() && !server_;
    if (cycle == cycling_) return;
    cycling_ = cycle;
    const bool waiting = wait_;
    delete wait_;
    if (cycling_) {
        schedule();
    } else if (waiting) {
        // A wait cut short still takes its one step: the word moves on once as the cycling stops.
        advance();
    }
}

void ThinkingVerb::advance() {
    previous_ = text();
    ++index_;
    fade_ = 0;
    // The change melts in on the cards' spring, or the short ease-in-out under reduced motion (read
    // again for every change).
    const QLMotion::Animation melt =
        QLMotion::spring(QLMotion::response(QLMotion::Kind::cardMelt), QLMotion::dampingFraction(QLMotion::Kind::cardMelt));
    QLMotion::run(this, 0.0, 1.0, melt, [this](const QVariant& value) {
        fade_ = value.toReal();
        update();
    });
    updateGeometry();
    update();
}

void ThinkingVerb::schedule() {
    auto* wait = new QObject(this);
    wait_ = wait;
    clock_.after(changeMs, wait, [this, wait] {
        wait->deleteLater();
        if (!cycling_) return;
        advance();
        schedule();
    });
}

void ThinkingVerb::paintEvent(QPaintEvent*) {
    // The words in the caller's colour, then the shimmer's band over them (under reduced motion the
    // whole text pulses instead).
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = rect();
    const qreal base = shimmer_->opacity();
    const auto draw = [&](const QString& text, qreal opacity) {
        painter.setOpacity(base * opacity);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
        if (shimmer_->reduceMotion()) return;
        painter.setPen(QPen(QBrush(shimmer_->band(QFontMetrics(font()).horizontalAdvance(text))), 1));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    if (fade_ < 1 && !previous_.isEmpty()) draw(previous_, 1 - fade_);
    draw(text(), fade_);
}

#include "moc_ThinkingVerb.cpp"
