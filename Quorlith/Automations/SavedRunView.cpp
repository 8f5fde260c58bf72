/*
 * Lays out one saved run as a form: a summary, a numbered section for each step and the log.
 * Everything is built once in the constructor from the run passed in, and the two static helpers
 * shape the duration and output texts.
 */
#include "Quorlith/Automations/SavedRunView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

// Drops the fraction instead of rounding: 1234.9 gives "1234 ms". NaN and infinity give a dash.
QString SavedRunView::tookText(double ms) {
    if (!std::isfinite(ms)) return QStringLiteral("— ms");
    const double whole = std::trunc(ms);
    // Converting a double outside the range of qint64 is undefined, and that range ends near
    // 9.22e18. Larger values are written from the double itself, so 1e19 gives "1e+19 ms".
    if (std::fabs(whole) >= 9.2e18) return QString::number(whole, 'g', 6) + QStringLiteral(" ms");
    return QString::number(qint64(whole)) + QStringLiteral(" ms");
}

QString SavedRunView::outputLines(const QString& output) {
    const QStringList lines = output.split(QLatin1Char('\n'));
    // A final newline counts as one more, empty line, so text of exactly the limit plus a newline
    // loses just that newline.
    return lines.size() <= outputLineLimit ? output : lines.mid(0, outputLineLimit).join(QLatin1Char('\n'));
}

SavedRunView::SavedRunView(QLSavedRun run, std::function<QWidget*(const QString&)> fixFor, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("savedRun.page"));
    setWindowTitle(QStringLiteral("Run"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QLForm(this);
    layout->addWidget(form);
    QList<QWidget*> top{AutomationRows::labelled(QStringLiteral("Result"), stepStatusWords(run.status)),
                        AutomationRows::labelled(QStringLiteral("Started"), relativeDateText(run.at))};
    if (run.model) top.append(AutomationRows::labelled(QStringLiteral("Judgment model"), *run.model));
    form->addSection(std::nullopt, top);
    for (const QLStepResult& step : run.steps) {
        QList<QWidget*> rows{AutomationRows::labelled(QStringLiteral("Status"), stepStatusWords(step.status))};
        if (step.ms) rows.append(AutomationRows::labelled(QStringLiteral("Took"), tookText(*step.ms)));
        if (step.output && !step.output->isEmpty()) {
            // Monospaced caption text, at most 30 lines, selectable so a line can be copied.
            auto* output = new QLabel(outputLines(*step.output));
            output->setObjectName(QStringLiteral("savedRun.output.") + QString::number(step.n));
            // Otherwise QLabel guesses the format and could render output that looks like HTML as
            // markup.
            output->setTextFormat(Qt::PlainText);
            output->setWordWrap(true);
            output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // Set after the interaction flags, because setting those changes the focus policy too;
            // this one lets Tab reach the text.
            output->setFocusPolicy(Qt::StrongFocus);
            output->setAccessibleName(QStringLiteral("Output"));
            QFont font = QLFont::caption();
            font.setFamily(QStringLiteral("monospace"));
            // The hint guides the choice of a fixed-width font where no family has that name.
            font.setStyleHint(QFont::Monospace);
            output->setFont(font);
            rows.append(output);
        }
        if (step.error) {
            auto* error = new QLText(*step.error, QLFont::footnote(), QLText::Tone::red, 0);
            error->setObjectName(QStringLiteral("savedRun.error.") + QString::number(step.n));
            rows.append(error);
        }
        // The job id belongs to the run, so each failed judge step asks for a fix with the same
        // id. The callback may be empty or return null, and then no row is added.
        if (step.status == QLatin1String("failed") && step.kind == QLatin1String("judge") && run.judgeJobId && fixFor)
            if (QWidget* fix = fixFor(*run.judgeJobId)) rows.append(fix);
        form->addSection(QString::number(step.n) + QStringLiteral(". ") + step.title, rows);
    }
    QList<QWidget*> log;
    for (const QString& line : run.log) log.append(new QLText(line, QLFont::footnote(), QLText::Tone::primary, 0));
    // The section is added even when the log is empty.
    form->addSection(QStringLiteral("Log"), log);
}

#include "moc_SavedRunView.cpp"
