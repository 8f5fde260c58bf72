/*
 * Shows the wait in two stages, driven by one timer. The first show starts the countdown, its
 * timeout calls setStage(), and that swaps the title and reveals the explanation, which is built
 * hidden at the start. The logo is a separate widget that paints its glyph through an off-screen
 * image, so its colour is read again at each paint.
 */
#include "Quorlith/Shell/MacLaunchWait.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

LaunchLogo::LaunchLogo(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setObjectName(QStringLiteral("launch.logo"));
    setAccessibleName(QStringLiteral("quorlith"));
    setFixedSize(size, size);
}

void LaunchLogo::paintEvent(QPaintEvent*) {
    // A template image: the glyph's shape filled with the ink colour.
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels while the painting below stays in logical ones: a 72
    // logo at ratio 2 gets a 144 by 144 image but still draws into 0 to 72. Without the ratio set
    // on the image, the glyph would fill only a quarter of it.
    QImage mask(QSize(size_, size_) * ratio, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn on the widget.
        QPainter painter(&mask);
        QSvgRenderer svg(QStringLiteral(":/QuGlyph.svg"));
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        svg.render(&painter, QRectF(0, 0, size_, size_));
        // SourceIn keeps the fill only where the glyph has already left alpha, soft edges
        // included, so the SVG's own colours don't matter. The SVG must therefore be rendered
        // first.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size_, size_), Color::ink());
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), mask);
}

MacLaunchWait::MacLaunchWait(const LowPower* power, QWidget* parent) : QWidget(parent), power_(power) {
    setObjectName(QStringLiteral("mac.launch"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new LaunchLogo(72, this), 0, Qt::AlignHCenter);
    title_ = new QLabel(openingTitle, this);
    title_->setObjectName(QStringLiteral("launch.title"));
    title_->setFont(QLFont::title3(QFont::DemiBold));
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_);
    help_ = new QLabel(helpText, this);
    help_->setObjectName(QStringLiteral("launch.help"));
    help_->setFont(QLFont::body());
    help_->setWordWrap(true);
    help_->setAlignment(Qt::AlignHCenter);
    help_->setMaximumWidth(420);
    QPalette palette = help_->palette();
    palette.setColor(QPalette::WindowText, Color::secondary());
    help_->setPalette(palette);
    help_->hide();
    column->addWidget(help_, 0, Qt::AlignHCenter);
    // The explanation takes the secondary colour of the appearance in force.
    new AppearanceWatch(this, [this] {
        QPalette palette = help_->palette();
        // An unchanged colour leaves the label's palette alone, which spares it a needless palette
        // change and repaint.
        if (palette.color(QPalette::WindowText) == Color::secondary()) return;
        palette.setColor(QPalette::WindowText, Color::secondary());
        help_->setPalette(palette);
    });
    column->addStretch(1);

    wait_.setSingleShot(true);
    wait_.setInterval(helpAfterMs);
    connect(&wait_, &QTimer::timeout, this, [this] { setStage(MacLaunchStage::keychainHelp); });
}

QString MacLaunchWait::titleText() const { return title_->text(); }

void MacLaunchWait::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Brought to the front while the sign-in is being opened; the stage moves on once, after 3 s.
    if (QWidget* top = window(); top && top->isVisible()) {
        top->raise();
        top->activateWindow();
    }
    // Showing the widget again while the countdown runs does not restart it, and once the stage
    // has moved on the timer is not started again. Hiding does not stop it either, so the stage
    // can change while the widget is hidden.
    if (stage_ == MacLaunchStage::opening && !wait_.isActive()) wait_.start();
}

// A call with the current stage returns early, so no animation is replayed.
void MacLaunchWait::setStage(MacLaunchStage stage) {
    if (stage_ == stage) return;
    stage_ = stage;
    // The new title cross-fades in and the explanation fades in, on a critically damped 0.25 s spring.
    const QLMotion::Animation animation = QLMotion::spring(stageResponse, 1.0);
    const QString title = stage == MacLaunchStage::keychainHelp ? helpTitle : openingTitle;
    QLTransition::swap(title_, [this, title] { title_->setText(title); }, animation, power_);
    const bool helps = stage == MacLaunchStage::keychainHelp;
    if (helps) {
        // The label is made visible and set to zero opacity first, so that the animated fade below
        // has a start to rise from.
        help_->show();
        QLTransition::fadeTo(help_, 0, QLMotion::Animation{}, power_);
    }
    QLTransition::fadeTo(help_, helps ? 1 : 0, animation, power_);
    if (!helps) help_->hide();
}

#include "moc_MacLaunchWait.cpp"
