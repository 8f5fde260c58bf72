#include "Quorlith/Bots/rows/BotRowPageFrame.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

BotRowPageFrame::BotRowPageFrame(const QString& title, const std::optional<QString>& help,
                                 const std::optional<QString>& footer, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(title);
    auto* scroll = new QScrollArea(this);
    // The page's controls take the keyboard; the page around them only scrolls.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(QStringLiteral("botrow.scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("botrow.column"));
    column_->setMaximumWidth(maxWidth);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(column_);
    // Centred by equal side margins once the page is wider than the box (see eventFilter).
    canvas->installEventFilter(this);
    scroll->setWidget(canvas);

    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(20, 12, 20, 40);
    stack->setSpacing(16);
    if (help) {
        auto* text = new QLText(*help, QLFont::subheadline(), QLText::Tone::secondary, 0);
        text->setObjectName(QStringLiteral("botrow.help"));
        stack->addWidget(text);
    }
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("botrow.content"));
    content_ = new QVBoxLayout(rows);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    stack->addWidget(rows);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0);
    problem_->setObjectName(QStringLiteral("botrow.problem"));
    problem_->hide();
    stack->addWidget(problem_);
    footer_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    footer_->setObjectName(QStringLiteral("botrow.footer"));
    footer_->hide();
    stack->addWidget(footer_);
    stack->addStretch(1);
    setFooter(footer);
}

QVBoxLayout* BotRowPageFrame::freshRows() {
    if (rows_) {
        rows_->hide();
        rows_->deleteLater();
    }
    rows_ = new QWidget;
    auto* list = new QVBoxLayout(rows_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    content_->addWidget(rows_);
    return list;
}

void BotRowPageFrame::setProblem(const std::optional<QString>& problem) {
    problem_->setText(problem.value_or(QString()));
    // A hidden part takes no room and no spacing in the column.
    problem_->setVisible(problem.has_value());
}

void BotRowPageFrame::setFooter(const std::optional<QString>& footer) {
    footer_->setText(footer.value_or(QString()));
    footer_->setVisible(footer.has_value());
}

bool BotRowPageFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        auto* canvas = static_cast<QWidget*>(watched);
        const int side = qMax(0, (canvas->width() - maxWidth) / 2);
        canvas->layout()->setContentsMargins(side, 0, side, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void BotRowPageFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}
