#include "Quorlith/Work/StepDetailView.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Work/DiffText.h"
#include "Quorlith/Work/StepIcon.h"
#include "Quorlith/Work/StepNarration.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* sectionLabel(const QString& text, const QFont& font, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (secondary) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, Color::secondary());
        label->setPalette(colors);
    }
    return label;
}

// A read-only block of monospaced text that scrolls sideways and never wraps, with a thin bar along its
// leading edge.
QWidget* codeBlock(const QString& text, const QString& name, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* bar = new QWidget(holder);
    bar->setFixedWidth(2);
    bar->setAutoFillBackground(true);
    QPalette barColors = bar->palette();
    barColors.setColor(QPalette::Window, Color::withOpacity(Color::secondary(), 0.4));
    bar->setPalette(barColors);
    line->addWidget(bar);
    auto* block = new QPlainTextEdit(holder);
    block->setReadOnly(true);
    block->setTabChangesFocus(true);
    block->setLineWrapMode(QPlainTextEdit::NoWrap);
    block->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(QLFont::footnote().pixelSize() > 0 ? QLFont::footnote().pixelSize() : 10);
    block->setFont(mono);
    block->setPlainText(StepDetailView::codeBlockText(text));
    block->setAccessibleName(name);
    QPalette colors = block->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    block->setPalette(colors);
    // As tall as its lines, up to a screenful; a longer text scrolls inside.
    const int rows = std::min(block->document()->blockCount(), 16);
    block->setFixedHeight(rows * QFontMetrics(mono).lineSpacing() + 2 * int(block->document()->documentMargin()) + 6);
    line->addWidget(block, 1);
    return holder;
}

}  // namespace

StepDetailView::StepDetailView(UiKit& kit, const HomeJobLive::Step& step, QWidget* parent)
    : QWidget(parent), kit_(kit), step_(step) {
    setObjectName(QStringLiteral("steps.detail"));
    setAccessibleName(title());
    setupContent();
}

QString StepDetailView::title() const { return StepNarration::doneLine(step_); }

QString StepDetailView::inputTitle(const HomeJobLive::Step& step) {
    return StepNarration::stepKind(step) == QLatin1String("bash") ? QStringLiteral("Command") : QStringLiteral("Input");
}

QString StepDetailView::outputTitle(const HomeJobLive::Step& step) {
    if (StepNarration::stepKind(step) == QLatin1String("task")) return QStringLiteral("Message");
    if (step.status == QLatin1String("running")) return QStringLiteral("Output so far");
    return QStringLiteral("Output");
}

QString StepDetailView::resultLine(const HomeJobLive::Step& step) {
    if (step.status == QLatin1String("running")) return QStringLiteral("Still running.");
    const QString word = step.status == QLatin1String("error") ? QStringLiteral("Failed") : QStringLiteral("Done");
    QString time;
    if (step.durationMs) {
        const qint64 ms = *step.durationMs;
        time = ms < 1000 ? QStringLiteral(" in %1 ms").arg(ms) : QString::asprintf(" in %.1f s", double(ms) / 1000.0);
    }
    return word + time + u'.';
}

bool StepDetailView::showsResult(const HomeJobLive::Step& step) {
    const bool change = step.diff && step.diff->patch && !step.diff->patch->isEmpty();
    if (change) return false;
    return step.status == QLatin1String("error") || step.status == QLatin1String("done") || step.durationMs.has_value();
}

QString StepDetailView::codeBlockText(const QString& text) {
    if (text.size() <= codeLimit) return text;
    return text.left(codeLimit) + QStringLiteral("\n...");
}

void StepDetailView::setupContent() {
    // A scrolling column, 16 in from every side, 20 between sections.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {16, 16, 16, 16}, .spacing = 20, .takesFocus = true});
    QScrollArea* scroll = scrolled.area;
    scroll->setAccessibleName(title());
    outer->addWidget(scroll);
    QWidget* content = scrolled.content;
    QVBoxLayout* column = scrolled.column;

    auto* header = new QWidget(content);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(10);
    headerLine->addWidget(new StepIcon(kit_, step_, false, header));
    headerLine->addWidget(sectionLabel(title(), QLFont::title2(QFont::DemiBold), false, header), 1);
    column->addWidget(header);

    const std::optional<QString> detail = StepNarration::detailLine(step_);
    if (detail && !step_.input) column->addWidget(sectionLabel(*detail, QLFont::subheadline(), true, content));
    if (step_.input && !step_.input->isEmpty())
        column->addWidget(codeSection(inputTitle(step_), *step_.input, QStringLiteral("steps.copy.command")));
    if (step_.output && !step_.output->isEmpty())
        column->addWidget(codeSection(outputTitle(step_), *step_.output, QStringLiteral("steps.copy.output")));
    if (step_.diff && step_.diff->patch && !step_.diff->patch->isEmpty()) column->addWidget(changeSection());
    if (showsResult(step_)) {
        auto* result = new QWidget(content);
        auto* lines = new QVBoxLayout(result);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        lines->addWidget(sectionLabel(QStringLiteral("Result"), QLFont::subheadline(QFont::DemiBold), false, result));
        QLabel* line = sectionLabel(resultLine(step_), QLFont::footnote(), true, result);
        line->setObjectName(QStringLiteral("steps.result"));
        lines->addWidget(line);
        column->addWidget(result);
    }
    if (!step_.input && !step_.output && !step_.diff && !step_.at.isEmpty())
        column->addWidget(
            sectionLabel(QStringLiteral("This step was recorded without its command or output."), QLFont::footnote(), true, content));
    column->addStretch(1);
}

QWidget* StepDetailView::codeSection(const QString& title, const QString& text, const QString& copyName) {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(title, QLFont::subheadline(QFont::DemiBold), false, section));
    header->addStretch(1);
    header->addWidget(copyButton(text, copyName, title));
    column->addLayout(header);
    column->addWidget(codeBlock(text, title, section));
    return section;
}

QWidget* StepDetailView::changeSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("steps.change"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("Result"), QLFont::subheadline(QFont::DemiBold), false, section));
    header->addWidget(new DiffSummary(kit_.desktop(), *step_.diff, section));
    header->addStretch(1);
    header->addWidget(copyButton(*step_.diff->patch, {}, QStringLiteral("Change")));
    column->addLayout(header);
    column->addWidget(new DiffText(kit_.desktop(), *step_.diff->patch, section));
    return section;
}

QWidget* StepDetailView::copyButton(const QString& text, const QString& name, const QString& what) {
    auto* button = new QPushButton(QStringLiteral("Copy"));
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFont(QLFont::footnote());
    button->setIcon(QIcon(Glyphs::pixmap(SymbolName("doc.on.doc"), 12, Color::secondary(), devicePixelRatioF())));
    button->setCursor(Qt::PointingHandCursor);
    if (!name.isEmpty()) button->setObjectName(name);
    button->setAccessibleName(QStringLiteral("Copy"));
    button->setAccessibleDescription(what);
    connect(button, &QPushButton::clicked, this, [this, text] { copy(text); });
    return button;
}

void StepDetailView::copy(const QString& text) {
    // The whole field, never the shortened text the block shows.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    ++copied_;
    kit_.haptics().success();
}

#include "moc_StepDetailView.cpp"
