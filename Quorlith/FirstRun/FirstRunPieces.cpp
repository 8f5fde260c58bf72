#include "Quorlith/FirstRun/FirstRunPieces.h"

#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace FirstRunUi {

void identify(QWidget* widget, const QString& id, const QString& accessibleName) {
    widget->setObjectName(id);
    if (!accessibleName.isEmpty()) widget->setAccessibleName(accessibleName);
}

QLButton* primary(const QString& title, const QString& id, QWidget* parent) {
    auto* button = new QLButton(title, QLButtonStyle{QLButtonKind::primary, QLButtonSize::regular, true}, parent);
    identify(button, id, title);
    button->setMaximumWidth(200);
    button->setMinimumWidth(160);
    return button;
}

QWidget* textLine(const QString& text, const QFont& font, int tone, QWidget* parent) {
    return new QLText(text, font, QLText::Tone(tone), 0, parent);
}

QFont largeTitle() { return QLFont::system(26, QFont::Bold); }
QFont title3() { return QLFont::system(15); }

QPlainTextEdit* sentenceField(QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    identify(field, QStringLiteral("firstrun.sentence"), QStringLiteral("Say what your business does in a sentence"));
    field->setPlaceholderText(QStringLiteral("Say what your business does in a sentence"));
    field->setFont(title3());
    field->setFrameShape(QFrame::NoFrame);
    field->setTabChangesFocus(true);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; border-bottom: 1px solid rgba(127,127,127,0.4); padding: 10px 0; }"));
    auto fit = [field] {
        const QFontMetrics metrics(field->font());
        int lines = 0;
        for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
            lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = qBound(1, lines, 6);
        field->setFixedHeight(lines * metrics.lineSpacing() + 24);
    };
    QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
    fit();
    return field;
}

}

FirstRunPage::FirstRunPage(int faceWidth, int faceSide, QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(48, 0, 48, 32);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(56);
    auto* faceColumn = new QVBoxLayout;
    faceColumn->setContentsMargins(0, 8, 0, 0);
    anchor_ = new QWidget(this);
    anchor_->setObjectName(QStringLiteral("firstrun.faceAnchor"));
    anchor_->setFixedSize(faceSide, faceSide);
    faceColumn->addWidget(anchor_, 0, Qt::AlignHCenter);
    faceColumn->addStretch(1);
    auto* faceHolder = new QWidget(this);
    faceHolder->setFixedWidth(faceWidth);
    faceHolder->setLayout(faceColumn);
    row->addWidget(faceHolder, 0, Qt::AlignTop);

    auto* holder = new QWidget(this);
    holder->setMaximumWidth(440);
    holder->setMinimumWidth(320);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    content_ = new QVBoxLayout;
    content_->setSpacing(16);
    column->addLayout(content_);
    primaryRow_ = new QHBoxLayout;
    primaryRow_->setContentsMargins(0, 8, 0, 0);
    primaryRow_->addStretch(1);
    column->addLayout(primaryRow_);
    row->addWidget(holder, 1, Qt::AlignTop);
    auto* vertical = new QVBoxLayout;
    vertical->addStretch(1);
    vertical->addLayout(row);
    vertical->addStretch(2);
    outer->addLayout(vertical, 10);
    outer->addStretch(1);
    setPrimary(nullptr);
}

void FirstRunPage::setPrimary(QWidget* primary) {
    if (primary_) {
        primaryRow_->removeWidget(primary_);
        primary_->deleteLater();
    }
    if (!primary) {
        primary = new QWidget(this);
        primary->setFixedHeight(50);
        primary->setAccessibleName(QString());
        primary->setFocusPolicy(Qt::NoFocus);
    }
    primary_ = primary;
    primaryRow_->addWidget(primary, 1);
}

StageList::StageList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("firstrun.stages"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
}

QList<FirstRunStage> StageList::shown(const QList<FirstRunStage>& stages) {
    QList<FirstRunStage> result;
    for (const FirstRunStage& stage : stages) {
        result.append(stage);
        if (!stage.done) break;
    }
    return result;
}

void StageList::setStages(const QList<FirstRunStage>& stages) {
    if (stages == stages_ && column_->count() > 0) return;
    stages_ = stages;
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const FirstRunStage& stage : shown(stages)) {
        auto* row = new QWidget(this);
        const bool done = stage.done.has_value();
        const QString text = done ? *stage.done : stage.active;
        FirstRunUi::identify(row, (done ? QStringLiteral("firstrun.stage.done.") : QStringLiteral("firstrun.stage.active.")) +
                                      QString::number(stage.id),
                             text);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        QWidget* icon;
        if (done) {
            auto* glyph = new QLGlyph("checkmark.circle.fill", 17, true, row);
            glyph->setColor(QLText::toneColor(QLText::Tone::secondary));
            icon = glyph;
        } else {
            icon = new QLSpinner(row);
        }
        auto* cell = new QWidget(row);
        cell->setFixedSize(24, 24);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addWidget(icon, 0, Qt::AlignCenter);
        line->addWidget(cell);
        line->addWidget(new QLText(text, QLFont::subheadline(), done ? QLText::Tone::primary : QLText::Tone::secondary, 0, row), 1);
        column_->addWidget(row);
    }
    setVisible(!stages.isEmpty());
}

#include "moc_FirstRunPieces.cpp"
