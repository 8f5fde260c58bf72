/*
 * Builds a scrolling page about one step and keeps it up to date as the step changes. The widgets
 * are made once, then a single pass sets their texts and visibility from the stored step, at the
 * end of construction and after each new value that differs. The code blocks remember the text
 * they show, so growing output is appended and not set anew. The Copy buttons read the stored step
 * when pressed, so they copy its current text and not what was there when they were made.
 */
#include "Quorlith/Work/StepDetailView.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLTextButton.h"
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
#include <QScrollBar>
#include <QTextEdit>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Plain text format matters here: the labels carry words from the step, and a QLabel left to
// detect the format could render markup in them.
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
// leading edge. It is as tall as its text (the page scrolls up and down, the block only sideways).
QTextEdit* codeBlock(QWidget* holder) {
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* bar = new QWidget(holder);
    bar->setFixedWidth(2);
    // A bare QWidget does not paint its palette's window colour by itself; without this the bar
    // would be invisible.
    bar->setAutoFillBackground(true);
    QPalette barColors = bar->palette();
    barColors.setColor(QPalette::Window, Color::withOpacity(Color::secondary(), 0.4));
    bar->setPalette(barColors);
    line->addWidget(bar);
    auto* block = new QTextEdit(holder);
    block->setReadOnly(true);
    block->setAcceptRichText(false);
    // Tab moves on to the next control, so the keyboard does not get stuck in the block.
    block->setTabChangesFocus(true);
    block->setLineWrapMode(QTextEdit::NoWrap);
    block->setFrameShape(QFrame::NoFrame);
    block->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text starts 10 in from the block's leading edge, where the bar stands.
    block->document()->setDocumentMargin(0);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pixelSize() is -1 for a font sized in points, and setPixelSize needs a positive number,
    // hence the fallback.
    mono.setPixelSize(QLFont::footnote().pixelSize() > 0 ? QLFont::footnote().pixelSize() : 10);
    block->setFont(mono);
    QPalette colors = block->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    block->setPalette(colors);
    // A sideways bar that comes or goes (a new width, a longer line) changes the height it needs.
    QObject::connect(block->horizontalScrollBar(), &QScrollBar::rangeChanged, block, [block] { fitToText(block); });
    line->addWidget(block, 1);
    return block;
}

}  // namespace

StepDetailView::StepDetailView(UiKit& kit, const HomeJobLive::Step& step, QString botName, QWidget* parent)
    : QWidget(parent), kit_(kit), step_(step), botName_(std::move(botName)) {
    setObjectName(QStringLiteral("steps.detail"));
    setAccessibleName(title());
    setupContent();
}

QString StepDetailView::title() const { return StepNarration::doneLine(step_, botName_); }

QString StepDetailView::inputTitle(const HomeJobLive::Step& step) {
    return StepNarration::stepKind(step) == QLatin1String("bash") ? QStringLiteral("Command") : QStringLiteral("Input");
}

QString StepDetailView::outputTitle(const HomeJobLive::Step& step) {
    // The kind is tested before the status, so a message to a bot keeps its title while it still
    // runs.
    if (StepNarration::stepKind(step) == QLatin1String("task")) return QStringLiteral("Message");
    if (step.status == QLatin1String("running")) return QStringLiteral("Output so far");
    return QStringLiteral("Output");
}

QString StepDetailView::resultLine(const HomeJobLive::Step& step) {
    if (step.status == QLatin1String("running")) return QStringLiteral("Still running.");
    // Any status but "error" reads as done here, a missing one included; such a step gets this far
    // on the page only if it has a duration.
    const QString word = step.status == QLatin1String("error") ? QStringLiteral("Failed") : QStringLiteral("Done");
    QString time;
    if (step.durationMs) {
        const qint64 ms = *step.durationMs;
        // 999 gives " in 999 ms", 1000 gives " in 1.0 s" and 2345 gives " in 2.3 s".
        time = ms < 1000 ? QStringLiteral(" in %1 ms").arg(ms) : QString::asprintf(" in %.1f s", double(ms) / 1000.0);
    }
    return word + time + u'.';
}

bool StepDetailView::showsResult(const HomeJobLive::Step& step) {
    // An empty patch counts as no change. The change section carries its own "Result" heading, so
    // showing both sections would give the page two.
    const bool change = step.diff && step.diff->patch && !step.diff->patch->isEmpty();
    if (change) return false;
    return step.status == QLatin1String("error") || step.status == QLatin1String("done") || step.durationMs.has_value();
}

QString StepDetailView::codeBlockText(const QString& text) {
    // Exactly 20,000 characters pass unchanged; 20,001 become the first 20,000 plus the four of
    // the ending.
    if (text.size() <= codeLimit) return text;
    return text.left(codeLimit) + QStringLiteral("\n...");
}

void StepDetailView::setupContent() {
    // A scrolling column, 16 in from every side, 20 between sections.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {16, 16, 16, 16}, .spacing = 20, .takesFocus = true});
    scroll_ = scrolled.area;
    outer->addWidget(scroll_);
    QWidget* content = scrolled.content;
    QVBoxLayout* column = scrolled.column;

    auto* header = new QWidget(content);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(10);
    icon_ = new StepIcon(kit_, step_, false, header);
    headerLine->addWidget(icon_);
    title_ = sectionLabel(QString(), QLFont::title3(QFont::DemiBold), false, header);
    headerLine->addWidget(title_, 1);
    column->addWidget(header);

    detail_ = sectionLabel(QString(), QLFont::subheadline(), true, content);
    column->addWidget(detail_);
    input_ = codeSection(QStringLiteral("steps.copy.command"), content);
    column->addWidget(input_.section);
    output_ = codeSection(QStringLiteral("steps.copy.output"), content);
    column->addWidget(output_.section);

    // An empty holder keeps the change section's place between output and result; its contents are
    // made when the first patch arrives.
    change_ = new QWidget(content);
    change_->setObjectName(QStringLiteral("steps.change"));
    auto* changeColumn = new QVBoxLayout(change_);
    changeColumn->setContentsMargins(0, 0, 0, 0);
    changeColumn->setSpacing(8);
    column->addWidget(change_);

    result_ = new QWidget(content);
    auto* lines = new QVBoxLayout(result_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    lines->addWidget(sectionLabel(QStringLiteral("Result"), QLFont::subheadline(QFont::DemiBold), false, result_));
    resultLine_ = sectionLabel(QString(), QLFont::footnote(), true, result_);
    resultLine_->setObjectName(QStringLiteral("steps.result"));
    lines->addWidget(resultLine_);
    column->addWidget(result_);

    unrecorded_ = sectionLabel(QStringLiteral("This step was recorded without its command or output."), QLFont::footnote(), true, content);
    column->addWidget(unrecorded_);
    // The stretch takes the spare height, so a short page stays at the top.
    column->addStretch(1);
    // Has to come last, since it uses the widgets made above without checking them.
    apply();
}

void StepDetailView::setStep(const HomeJobLive::Step& step) {
    // An equal value stops here, so a repeated update leaves the icon and the texts untouched.
    if (step == step_) return;
    step_ = step;
    icon_->setStep(step_);
    apply();
}

void StepDetailView::apply() {
    setAccessibleName(title());
    scroll_->setAccessibleName(title());
    title_->setText(title());
    const std::optional<QString> detail = StepNarration::detailLine(step_, std::nullopt, botName_);
    detail_->setText(detail.value_or(QString()));
    // The detail line stands in for the input and shows only when the step has none recorded.
    detail_->setVisible(detail && !step_.input);
    setCode(input_, step_.input, inputTitle(step_));
    setCode(output_, step_.output, outputTitle(step_));
    const bool change = step_.diff && step_.diff->patch && !step_.diff->patch->isEmpty();
    // A hidden section keeps its contents and shownDiff_, so the same diff coming back is shown
    // again without refilling.
    if (change && shownDiff_ != step_.diff) fillChange();
    change_->setVisible(change);
    const bool result = showsResult(step_);
    result_->setVisible(result);
    resultLine_->setText(result ? resultLine(step_) : QString());
    // The notice needs a recorded time as well: a step with an empty time and nothing else shows
    // no notice. A diff without a patch is enough to hold it back.
    unrecorded_->setVisible(!step_.input && !step_.output && !step_.diff && !step_.at.isEmpty());
}

StepDetailView::CodeSection StepDetailView::codeSection(const QString& copyName, QWidget* parent) {
    CodeSection made;
    made.section = new QWidget(parent);
    auto* column = new QVBoxLayout(made.section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    made.title = sectionLabel(QString(), QLFont::subheadline(QFont::DemiBold), false, made.section);
    header->addWidget(made.title);
    header->addStretch(1);
    // The whole text of the section as it is when pressed.
    const bool input = copyName == QLatin1String("steps.copy.command");
    // The lambda captures the flag and not copyName, a reference that may be gone by the time of a
    // press.
    made.copy = copyButton(copyName, [this, input] { return (input ? step_.input : step_.output).value_or(QString()); });
    header->addWidget(made.copy);
    // The Copy button was made without a parent; joining this column makes the section its parent
    // and so its owner.
    column->addLayout(header);
    auto* holder = new QWidget(made.section);
    made.block = codeBlock(holder);
    column->addWidget(holder);
    return made;
}

void StepDetailView::setCode(CodeSection& section, const std::optional<QString>& text, const QString& title) {
    // Missing and empty text both hide the section, yet the code below still runs and clears the
    // block, so old text does not linger in it.
    const bool shows = text && !text->isEmpty();
    section.section->setVisible(shows);
    section.title->setText(title);
    section.copy->setAccessibleDescription(title);
    section.block->setAccessibleName(title);
    const QString shown = shows ? codeBlockText(*text) : QString();
    // Equal text keeps the reader's scroll and selection. This also covers output past the limit:
    // growing from 25,000 to 26,000 characters shows the same shortened text.
    if (shown == section.text) return;
    // Every string starts with an empty one, so the first fill is sent to setPlainText. Growth
    // across the limit still appends: from 19,990 to 20,010 characters, the last 10 that fit and
    // the four of the ending are added.
    if (!section.text.isEmpty() && shown.startsWith(section.text)) {
        // Output that grew: the new part is added at the end, the block's own scroll stays.
        QTextCursor end(section.block->document());
        // This cursor belongs to the document alone; the block's own cursor is not used for the
        // insertion.
        end.movePosition(QTextCursor::End);
        end.insertText(shown.mid(section.text.size()));
    } else {
        section.block->setPlainText(shown);
    }
    // Holds the text as shown, shortened if need be, because the next call compares against that
    // and not against the step's full text.
    section.text = shown;
    // The height follows the text, so it is fitted after either kind of change.
    fitToText(section.block);
}

// Needs a diff with a patch, as both are dereferenced; apply() checks for them before calling.
void StepDetailView::fillChange() {
    // The section is made with the first change and then shows each new one: its summary and patch
    // take the new change, its Copy button copies whatever change shows.
    shownDiff_ = step_.diff;
    if (changeBody_) {
        changeSummary_->setDiff(*step_.diff);
        changeText_->setPatch(*step_.diff->patch);
        return;
    }
    changeBody_ = new QWidget(change_);
    auto* column = new QVBoxLayout(changeBody_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("Result"), QLFont::subheadline(QFont::DemiBold), false, changeBody_));
    changeSummary_ = new DiffSummary(kit_.desktop(), *step_.diff, changeBody_);
    header->addWidget(changeSummary_);
    header->addStretch(1);
    // The diff is checked again at the press, since the step may have changed after the button was
    // made.
    QLTextButton* copy = copyButton({}, [this] { return step_.diff && step_.diff->patch ? *step_.diff->patch : QString(); });
    // Each of these buttons reads "Copy"; the description tells assistive technologies what this
    // one copies.
    copy->setAccessibleDescription(QStringLiteral("Change"));
    header->addWidget(copy);
    column->addLayout(header);
    changeText_ = new DiffText(kit_.desktop(), *step_.diff->patch, changeBody_);
    column->addWidget(changeText_);
    change_->layout()->addWidget(changeBody_);
}

QLTextButton* StepDetailView::copyButton(const QString& name, std::function<QString()> text) {
    // A plain text button in the secondary colour, at the footnote's size.
    auto* button = new QLTextButton(QStringLiteral("Copy"), QLTextButtonStyle{true, QLFont::footnote()});
    button->setSymbol(SymbolName("doc.on.doc"));
    if (!name.isEmpty()) button->setObjectName(name);
    // The text is fetched at each click. With this view as the context object, the connection ends
    // when the view does.
    connect(button, &QAbstractButton::clicked, this, [this, text = std::move(text)] { copy(text()); });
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
