/*
 * Builds the scrolling column that row pages share and stacks in it an optional help line, a box
 * for the page's own rows, a problem line and a footer line. Problem and footer are built once,
 * empty and hidden, and their setters only swap text and visibility, so a page can call them on
 * each rebuild. The help line has no setter: it is built only when a text is given, and a page
 * that changes it looks it up by object name.
 */
#include "Quorlith/Bots/rows/BotRowPageFrame.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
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
    // The page's controls take the keyboard; the page around them only scrolls. The column is
    // centred once the page is wider than the box.
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {sideMargin, 12, sideMargin, 40},
                                                          .spacing = spacing,
                                                          .horizontalBar = Qt::ScrollBarAlwaysOff,
                                                          .maximumWidth = maxWidth,
                                                          .place = ScrollColumnLook::Place::centredInRow,
                                                          .clearViewport = true});
    scrolled.area->setObjectName(QStringLiteral("botrow.scroll"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrolled.area);

    column_ = scrolled.content;
    column_->setObjectName(QStringLiteral("botrow.column"));
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* stack = scrolled.column;
    // Without a text no label is made at all, so a page that wants to set help later must start
    // with some.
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
    // Takes the spare height, so on a tall page the parts stay together at the top.
    stack->addStretch(1);
    setFooter(footer);
}

KeyedRows* BotRowPageFrame::keyedRows(qreal dividerInset) {
    // The inset counts on the first call only: rows made with 36 keep it when a later call asks
    // for 0.
    if (!rows_) {
        rows_ = new KeyedRows(KeyedRows::Look{.dividerInset = dividerInset});
        rows_->setObjectName(QStringLiteral("botrow.rows"));
        // Appended at the time of the call: what a page adds to content() afterwards stands below
        // these rows.
        content_->addWidget(rows_);
    }
    return rows_;
}

void BotRowPageFrame::setProblem(const std::optional<QString>& problem) {
    problem_->setText(problem.value_or(QString()));
    // A hidden part takes no room and no spacing in the column.
    problem_->setVisible(problem.has_value());
}

void BotRowPageFrame::setFooter(const std::optional<QString>& footer) {
    // A present but empty text still shows the line; only nullopt hides it.
    footer_->setText(footer.value_or(QString()));
    footer_->setVisible(footer.has_value());
}

void BotRowPageFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}
