#include "Quorlith/Automations/SavedRunView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

QString SavedRunView::tookText(double ms) {
    if (!std::isfinite(ms)) return QStringLiteral("— ms");
    const double whole = std::trunc(ms);
    if (std::fabs(whole) >= 9.2e18) return QString::number(whole, 'g', 6) + QStringLiteral(" ms");
    return QString::number(qint64(whole)) + QStringLiteral(" ms");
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
            auto* output = new QLText(*step.output, QLFont::system(10), QLText::Tone::primary, 30);
            output->setTextFont([] {
                QFont font = QLFont::caption();
                font.setFamily(QStringLiteral("monospace"));
                font.setStyleHint(QFont::Monospace);
                return font;
            }());
            rows.append(output);
        }
        if (step.error) {
            auto* error = new QLText(*step.error, QLFont::footnote(), QLText::Tone::red, 0);
            error->setObjectName(QStringLiteral("savedRun.error.") + QString::number(step.n));
            rows.append(error);
        }
        if (step.status == QLatin1String("failed") && step.kind == QLatin1String("judge") && run.judgeJobId && fixFor)
            if (QWidget* fix = fixFor(*run.judgeJobId)) rows.append(fix);
        form->addSection(QString::number(step.n) + QStringLiteral(". ") + step.title, rows);
    }
    QList<QWidget*> log;
    for (const QString& line : run.log) log.append(new QLText(line, QLFont::footnote(), QLText::Tone::primary, 0));
    form->addSection(QStringLiteral("Log"), log);
}

#include "moc_SavedRunView.cpp"
