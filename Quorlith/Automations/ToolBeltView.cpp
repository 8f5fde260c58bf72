#include "Quorlith/Automations/ToolBeltView.h"

#include "Quorlith/Automations/ToolRunView.h"
#include "Quorlith/Automations/ToolPagePieces.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/LayoutRefill.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Tools/ToolRuns.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

ToolBeltView::ToolBeltView(ToolRuns& runs, QWidget* parent) : QWidget(parent), runs_(runs) {
    setObjectName(QStringLiteral("tools.page"));
    setWindowTitle(QStringLiteral("Tools"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Tools"));
    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    stack_->addDestination<QLBeltTool>([this](const QLBeltTool& tool) -> QWidget* { return new ToolRunView(runs_, tool); });

    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(root);
    rootLayout->addWidget(body, 1);
    auto* column = ToolPagePieces::scrollingColumn(body, 12, QStringLiteral("Tools"));
    column->setSpacing(6);
    QWidget* holder = column->parentWidget();
    column->addWidget(new QLText(QStringLiteral("Tools"), QLFont::headline(), QLText::Tone::primary, 1, holder));
    auto* rowsHolder = new QWidget(holder);
    rows_ = new QVBoxLayout(rowsHolder);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column->addWidget(rowsHolder);
    auto* footer = new QLText(QStringLiteral("Your bots use these on their own when a job needs them, for example in a repeat "
                                             "job. Lead enrichment lives on each contact."),
                              QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    footer->setObjectName(QStringLiteral("tools.footer"));
    column->addWidget(footer);
    column->addStretch(1);

    spinner_ = new QLSpinner(root);
    spinner_->setObjectName(QStringLiteral("tools.spinner"));
    rootLayout->addWidget(spinner_, 0, Qt::AlignCenter);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ToolBeltView::load);
    rebuild();
}

void ToolBeltView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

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
        if (!self || generation != self->generation_) co_return;
        if (answer) self->tools_ = answer->tools;
        else self->error_ = error;
        self->loaded_ = true;
        self->rebuild();
    }(this, &runs_, ++generation_);
}

void ToolBeltView::open(const QLBeltTool& tool) { stack_->push(tool); }

void ToolBeltView::rebuild() {
    spinner_->setVisible(!loaded_);
    clearForRefill(rows_);
    QWidget* holder = rows_->parentWidget();
    for (qsizetype i = 0; i < tools_.size(); ++i) {
        const QLBeltTool& tool = tools_[i];
        auto* content = new QWidget;
        auto* lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(3);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLText(tool.title, QLFont::body(QFont::Medium), QLText::Tone::primary, 1, content), 1);
        auto* cost = new QLText(tool.isFree() ? QStringLiteral("Free") : QStringLiteral("Costs money"), QLFont::caption(QFont::DemiBold),
                                QLText::Tone::primary, 1, content);
        cost->setColor(tool.isFree() ? Color::positive() : Color::caution());
        cost->setObjectName(QStringLiteral("tools.cost.") + tool.name);
        top->addWidget(cost);
        lines->addLayout(top);
        lines->addWidget(new QLText(tool.description, QLFont::caption(), QLText::Tone::secondary, 3, content));
        auto* row = new QLRowButton(content, holder);
        row->setObjectName(QStringLiteral("tools.row.") + tool.name);
        row->setAccessibleName(tool.title);
        row->setAccessibleDescription(tool.description);
        connect(row, &QAbstractButton::clicked, this, [this, tool] { open(tool); });
        rows_->addWidget(row);
    }
    if (loaded_ && tools_.isEmpty()) {
        auto* none = new QLText(error_.value_or(QStringLiteral("No tools yet.")), QLFont::body(), QLText::Tone::secondary, 0, holder);
        none->setObjectName(QStringLiteral("tools.none"));
        none->setAccessibleName(none->text());
        rows_->addWidget(none);
    }
}
