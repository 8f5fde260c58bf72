/*
 * Lists the tools on a navigation stack and opens a tool's run page when its row is chosen.
 * Showing the page or pressing F5 starts load, which awaits the answer, keeps the tools or the
 * error text in members and calls rebuild. Since rebuild draws from those members alone, the
 * constructor can call it before any answer has come. A generation number ties each load to its
 * answer, so that of overlapping loads only the latest changes the page.
 */
#include "Quorlith/Automations/ToolBeltView.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Automations/ToolRunView.h"
#include "Quorlith/Automations/ToolPagePieces.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Tools/ToolRuns.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QGridLayout>
#include <QVBoxLayout>

ToolBeltView::ToolBeltView(UiKit& kit, ToolRuns& runs, QWidget* parent) : QWidget(parent), kit_(kit), runs_(runs) {
    setObjectName(QStringLiteral("tools.page"));
    setWindowTitle(QStringLiteral("Tools"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Tools"));
    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    // Tells the stack how to turn a pushed QLBeltTool into a page; open pushes a bare tool and
    // relies on this registration.
    stack_->addDestination<QLBeltTool>([this](const QLBeltTool& tool) -> QWidget* { return new ToolRunView(kit_, runs_, tool); });

    // One cell holds the list and, laid over its middle while the tools are read, the spinner.
    auto* rootLayout = new QGridLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(root);
    rootLayout->addWidget(body, 0, 0);
    auto* column = ToolPagePieces::scrollingColumn(body, 12, QStringLiteral("Tools"));
    column->setSpacing(6);
    QWidget* holder = column->parentWidget();
    auto* heading = new QLText(QStringLiteral("Tools"), QLFont::headline(), QLText::Tone::primary, 1, holder);
    heading->setProperty(NavStack::pageHeadingProperty, true);
    column->addWidget(heading);
    rows_ = new KeyedRows(holder);
    column->addWidget(rows_);
    none_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, holder);
    none_->setObjectName(QStringLiteral("tools.none"));
    column->addWidget(none_);
    auto* footer = new QLText(QStringLiteral("Your bots use these on their own when a job needs them, for example in a repeat "
                                             "job. Lead enrichment lives on each contact."),
                              QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    footer->setObjectName(QStringLiteral("tools.footer"));
    column->addWidget(footer);
    column->addStretch(1);

    // Made after body, so Qt stacks it above body in the grid cell they share.
    spinner_ = new QLSpinner(root);
    spinner_->setObjectName(QStringLiteral("tools.spinner"));
    rootLayout->addWidget(spinner_, 0, 0, Qt::AlignCenter);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
    // F5 answers only while the keyboard focus is in root or one of its children, not anywhere in
    // the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ToolBeltView::load);
    rebuild();
}

void ToolBeltView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

// The coroutine lambda captures nothing: its parameters are copied into the coroutine's frame,
// while captures would die with the temporary lambda at the first suspension. loaded_ is not reset
// here, so a reload keeps the old rows on screen without the spinner.
void ToolBeltView::load() {
    [](QPointer<ToolBeltView> self, ToolRuns* runs, int generation) -> QCoro::Task<> {
        std::optional<QLBeltList> answer;
        std::optional<QString> error;
        try {
            answer = co_await runs->list();
        } catch (const Failure& failure) {
            error = failure.text();
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        // The page may be gone after the await, so self is tested before anything is read through
        // it. If F5 starts load 2 while load 1 still waits, the answer of load 1 finds generation_
        // at 2 and is dropped.
        if (!self || generation != self->generation_) co_return;
        if (answer) {
            self->tools_ = answer->tools;
            self->error_.reset();
        } else {
            // A failure leaves tools_ untouched, so rows from an earlier load stay in place.
            self->error_ = error;
        }
        self->loaded_ = true;
        self->rebuild();
    }(this, &runs_, ++generation_);
}

void ToolBeltView::open(const QLBeltTool& tool) { stack_->push(tool); }

namespace {

// A tool: its title and whether it costs money over what it does; opens the tool's page.
class ToolRow final : public ButtonRow {
public:
    explicit ToolRow(QWidget* content) : ButtonRow(content) {}
    // Builds the row with empty texts; setTool fills them. The name goes into the object names
    // just once, which fits because rebuild uses the same name as the row's key.
    static ToolRow* make(const QString& name) {
        auto* content = new QWidget;
        auto* lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 2, 0, 2);
        lines->setSpacing(3);
        auto* top = new QHBoxLayout;
        auto* title = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 1, content);
        top->addWidget(title, 1);
        auto* cost = new QLText(QString(), QLFont::caption(QFont::DemiBold), QLText::Tone::primary, 1, content);
        cost->setObjectName(QStringLiteral("tools.cost.") + name);
        top->addWidget(cost);
        lines->addLayout(top);
        auto* description = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 3, content);
        lines->addWidget(description);
        auto* row = new ToolRow(content);
        row->title_ = title;
        row->cost_ = cost;
        row->description_ = description;
        row->button()->setObjectName(QStringLiteral("tools.row.") + name);
        return row;
    }
    // Serves both a new row and one that is kept across a reload, so whatever depends on the tool,
    // the cost colour included, is set here.
    void setTool(const QLBeltTool& tool) {
        tool_ = tool;
        title_->setText(tool.title);
        cost_->setText(tool.isFree() ? QStringLiteral("Free") : QStringLiteral("Costs money"));
        cost_->setColor(tool.isFree() ? Color::positive() : Color::caution());
        description_->setText(tool.description);
        button()->setAccessibleName(tool.title);
        button()->setAccessibleDescription(tool.description);
    }
    [[nodiscard]] const QLBeltTool& tool() const { return tool_; }

private:
    QLBeltTool tool_;
    QLText* title_ = nullptr;
    QLText* cost_ = nullptr;
    QLText* description_ = nullptr;
};

}  // namespace

void ToolBeltView::rebuild() {
    spinner_->setVisible(!loaded_);
    // The tool's name is the key; the second function makes a row for a tool and the third brings
    // an existing row up to date.
    rows_->setItems<ToolRow>(
        tools_, [](const QLBeltTool& tool) { return tool.name; },
        [this](const QLBeltTool& tool) {
            ToolRow* row = ToolRow::make(tool.name);
            row->setTool(tool);
            // The row is asked for its tool at the click, so after a reload the page opens with
            // the renewed tool and not the one the row was made with.
            connect(row->button(), &QAbstractButton::clicked, this, [this, row] { open(row->tool()); });
            return row;
        },
        [](ToolRow* row, const QLBeltTool& tool) { row->setTool(tool); });
    // An error takes the place of the empty-list words, and the line shows only when a load has
    // ended and there are no rows.
    none_->setText(error_.value_or(QStringLiteral("No tools yet.")));
    none_->setAccessibleName(none_->text());
    none_->setVisible(loaded_ && tools_.isEmpty());
}
