#include "Quorlith/Cards/PlanCard.h"

#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// A step's field: as tall as its text, never a scroll bar.
class StepField final : public QPlainTextEdit {
public:
    StepField(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent) {
        setPlaceholderText(QStringLiteral("Step"));
        // A step is one line of words: Tab goes on to the next field, as in the answers above.
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(QLFont::body());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        document()->setDocumentMargin(0);
        connect(this, &QPlainTextEdit::textChanged, this, &StepField::fit);
        fit();
    }
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        const int lines = qMax(1, int(document()->size().height()));
        const int height = lines * fontMetrics().lineSpacing() + 4;
        if (height != this->height()) setFixedHeight(height);
    }
};

}

PlanCard::PlanCard(const QString& title, const QStringList& questions, const QStringList& steps,
                   std::function<void(const QString&)> onRun, QWidget* parent, std::shared_ptr<PlanWork> work)
    : QWidget(parent), questions_(questions), work_(std::move(work)), onRun_(std::move(onRun)) {
    if (!work_) {
        work_ = std::make_shared<PlanWork>();
        work_->title = title;
        work_->questions = questions;
        work_->planSteps = steps;
        work_->steps = steps;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new QLGlyph("list.bullet.clipboard", 13, false, this));
    auto* titleText = new QLText(title, QLFont::headline(), QLText::Tone::primary, 0, this);
    titleText->setObjectName(QStringLiteral("plan.title"));
    header->addWidget(titleText, 1);
    layout->addLayout(header);

    for (const QString& question : questions_) {
        layout->addWidget(new QLText(question, QLFont::subheadline(), QLText::Tone::primary, 0, this));
        auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline, this);
        field->setPlaceholderText(QStringLiteral("Your answer"));
        field->setAccessibleName(question);
        field->setText(work_->answers.value(question));
        // The kit's underlined field: no frame or fill of the desktop's own, the card's text size.
        field->setFrame(false);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        field->setFont(QLFont::body());
        // 10 above and below the words: the field keeps 1 of its own on each side of its line.
        field->setTextMargins(0, 9, 0, 9);
        connect(field, &QLineEdit::textEdited, this, [this, question](const QString& text) {
            work_->answers.insert(question, text);
            // Two identical questions share one answer: show it in both.
            for (qsizetype i = 0; i < questions_.size(); ++i)
                if (questions_.at(i) == question && answerFields_.at(i)->text() != text) answerFields_.at(i)->setText(text);
        });
        answerFields_.append(field);
        layout->addWidget(field);
    }

    const QStringList shownSteps = work_->steps;
    for (qsizetype i = 0; i < shownSteps.size(); ++i) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* number = new QLText(QStringLiteral("%1.").arg(i + 1), QLFont::monospacedDigits(QLFont::body()), QLText::Tone::secondary, 1, this);
        number->setObjectName(QStringLiteral("plan.stepNumber"));
        line->addWidget(number, 0, Qt::AlignTop);
        auto* field = new StepField(shownSteps.at(i), this);
        field->setAccessibleName(QStringLiteral("Step %1").arg(i + 1));
        connect(field, &QPlainTextEdit::textChanged, this, [this, field, i] {
            if (i < work_->steps.size()) work_->steps[i] = field->toPlainText();
        });
        stepFields_.append(field);
        line->addWidget(field, 1);
        layout->addLayout(line);
    }

    run_ = new QLButton(QStringLiteral("Run"), {QLButtonKind::primary, QLButtonSize::compact, false}, this);
    run_->setSymbol(SymbolName("play.fill"));
    run_->setObjectName(QStringLiteral("plan.run"));
    connect(run_, &QAbstractButton::clicked, this, &PlanCard::run);
    layout->addWidget(run_, 0, Qt::AlignLeft);
    if (work_->ran) showRan();
}

QString PlanCard::runMessage(const QStringList& questions, const QHash<QString, QString>& answers,
                             const QStringList& steps) {
    QStringList questionLines;
    for (const QString& question : questions) questionLines << question + QLatin1Char(' ') + answers.value(question);
    QStringList stepLines;
    for (qsizetype i = 0; i < steps.size(); ++i) stepLines << QStringLiteral("%1. %2").arg(i + 1).arg(steps.at(i));
    const QString head = QStringLiteral("Run this plan.\n") + questionLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return head + stepLines.join(QLatin1Char('\n'));
}

void PlanCard::showRan() {
    run_->setText(QStringLiteral("Running"));
    run_->setEnabled(false);
}

void PlanCard::run() {
    if (work_->ran) return;
    work_->ran = true;
    showRan();
    if (onRun_) onRun_(runMessage(questions_, work_->answers, work_->steps));
}

#include "moc_PlanCard.cpp"
