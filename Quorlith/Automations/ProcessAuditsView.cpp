#include "Quorlith/Automations/ProcessAuditsView.h"

#include "Quorlith/Automations/ToolPagePieces.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/LayoutRefill.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/UnsavedTextGuard.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr double timeout = 20;

// Spaces and tabs only: a line break is not blank for Start and Next.
bool blankOfSpaces(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

QString describe(const std::exception& failure) {
    if (const auto* known = dynamic_cast<const Failure*>(&failure)) return known->text();
    return QString::fromUtf8(failure.what());
}

QLText* text(const QString& words, const QFont& font, QLText::Tone tone, QWidget* parent) {
    auto* label = new QLText(words, font, tone, 0, parent);
    label->setAccessibleName(words);
    return label;
}

}  // namespace

ProcessAuditsView::ProcessAuditsView(API api, QWidget* parent) : QWidget(parent), api_(std::move(api)) {
    setObjectName(QStringLiteral("audits.page"));
    setWindowTitle(QStringLiteral("Processes"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Processes"));
    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    stack_->addDestination<QLAudit>([this](const QLAudit& audit) -> QWidget* { return new ProcessAuditView(api_, audit); });

    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(root);
    rootLayout->addWidget(body, 1);
    QVBoxLayout* column = ToolPagePieces::scrollingColumn(body, 12, QStringLiteral("Processes"));
    column->setSpacing(6);
    QWidget* holder = column->parentWidget();
    column->addWidget(new QLText(QStringLiteral("Processes"), QLFont::headline(), QLText::Tone::primary, 1, holder));
    column->addSpacing(8);
    auto* mapContent = new QWidget;
    auto* mapLine = new QHBoxLayout(mapContent);
    mapLine->setContentsMargins(0, 10, 0, 10);
    mapLine->setSpacing(8);
    mapLine->addWidget(new QLGlyph(SymbolName("list.bullet.clipboard"), 15, false, mapContent));
    mapLine->addWidget(new QLText(QStringLiteral("Map a process"), QLFont::body(), QLText::Tone::primary, 1, mapContent), 1);
    auto* map = new QLRowButton(mapContent, holder);
    map->setObjectName(QStringLiteral("audits.map"));
    map->setAccessibleName(QStringLiteral("Map a process"));
    connect(map, &QAbstractButton::clicked, this, &ProcessAuditsView::startNew);
    column->addWidget(map);
    column->addWidget(text(QStringLiteral("Before anything is automated, answer a few questions about how it works today. The checklist "
                                          "uses only your words."),
                           QLFont::footnote(), QLText::Tone::secondary, holder));
    auto* rowsHolder = new QWidget(holder);
    rows_ = new QVBoxLayout(rowsHolder);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column->addSpacing(24);
    column->addWidget(rowsHolder);
    errorLine_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    errorLine_->setObjectName(QStringLiteral("audits.error"));
    column->addWidget(errorLine_);
    column->addStretch(1);
    spinner_ = new QLSpinner(root);
    rootLayout->addWidget(spinner_, 0, Qt::AlignCenter);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ProcessAuditsView::load);
    rebuild();
}

QString ProcessAuditsView::rowMeta(const QLAudit& audit) {
    if (audit.state == QLatin1String("done")) return QStringLiteral("Checklist ready");
    return QString::number(audit.asked) + QStringLiteral(" of ") + QString::number(audit.total) + QStringLiteral(" answered");
}

void ProcessAuditsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    load();
}

void ProcessAuditsView::load() {
    [](QPointer<ProcessAuditsView> self, API api, int generation) -> QCoro::Task<> {
        std::optional<QLAuditList> answer;
        std::optional<QString> error;
        try {
            answer = co_await api.get<QLAuditList>(QStringLiteral("/api/world/process-audits"), timeout);
        } catch (const std::exception& failure) {
            error = describe(failure);
        }
        if (!self || generation != self->generation_) co_return;
        if (answer) {
            self->audits_ = answer->audits;
            self->error_.reset();
        } else {
            self->error_ = error;
        }
        self->loaded_ = true;
        self->rebuild();
    }(this, api_, ++generation_);
}

void ProcessAuditsView::startNew() {
    if (sheet_) return;
    QPointer<ProcessAuditsView> self(this);
    auto* sheet = new StartAuditSheet(api_, [self](const QLAudit& audit) {
        if (!self) return;
        self->audits_.prepend(audit);
        self->rebuild();
    }, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    sheet->open();
}

void ProcessAuditsView::open(const QLAudit& audit) { stack_->push(audit); }

void ProcessAuditsView::rebuild() {
    spinner_->setVisible(!loaded_);
    clearForRefill(rows_);
    QWidget* holder = rows_->parentWidget();
    if (!audits_.isEmpty()) {
        rows_->addWidget(new QLSectionHeader(QStringLiteral("Your processes"), std::nullopt, {}, holder));
        for (qsizetype i = 0; i < audits_.size(); ++i) {
            const QLAudit& audit = audits_[i];
            if (i > 0) rows_->addWidget(new QLRowDivider(0, holder));
            auto* content = new QWidget;
            auto* lines = new QVBoxLayout(content);
            lines->setContentsMargins(0, 8, 0, 8);
            lines->setSpacing(2);
            lines->addWidget(new QLText(audit.process, QLFont::body(QFont::Medium), QLText::Tone::primary, 2, content));
            lines->addWidget(new QLText(rowMeta(audit), QLFont::caption(), QLText::Tone::secondary, 1, content));
            auto* row = new QLRowButton(content, holder);
            row->setObjectName(QStringLiteral("audits.row.") + QString::number(i));
            row->setAccessibleName(audit.process);
            row->setAccessibleDescription(rowMeta(audit));
            connect(row, &QAbstractButton::clicked, this, [this, audit] { open(audit); });
            rows_->addWidget(row);
        }
    }
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setAccessibleName(errorLine_->text());
    errorLine_->setVisible(error_.has_value());
}

StartAuditSheet::StartAuditSheet(API api, std::function<void(const QLAudit&)> made, QWidget* parent)
    : QDialog(parent), api_(std::move(api)), made_(std::move(made)) {
    setObjectName(QStringLiteral("audits.sheet"));
    setWindowTitle(QStringLiteral("Which process?"));
    setAccessibleName(QStringLiteral("Which process?"));
    setWindowModality(Qt::WindowModal);
    resize(480, 260);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 0);
    auto* cancelButton = new QPushButton(QIcon(Glyphs::pixmap(SymbolName("xmark"), 14, Color::ink(), devicePixelRatioF())),
                                         QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("audits.sheet.cancel"));
    cancelButton->setAccessibleName(QStringLiteral("Cancel"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &StartAuditSheet::cancel);
    bar->addWidget(cancelButton);
    bar->addStretch(1);
    bar->addWidget(new QLText(QStringLiteral("Which process?"), QLFont::headline(), QLText::Tone::primary, 1, this));
    bar->addStretch(1);
    startButton_ = new QPushButton(QIcon(Glyphs::pixmap(SymbolName("checkmark"), 14, Color::ink(), devicePixelRatioF())),
                                   QStringLiteral("Start"), this);
    startButton_->setObjectName(QStringLiteral("audits.sheet.start"));
    startButton_->setAccessibleName(QStringLiteral("Start"));
    startButton_->setAutoDefault(false);
    connect(startButton_, &QPushButton::clicked, this, &StartAuditSheet::start);
    bar->addWidget(startButton_);
    outer->addLayout(bar);

    auto* form = new QLForm(this);
    form->setAccessibleName(QStringLiteral("Which process?"));
    auto* fieldHolder = new QWidget;
    auto* fieldLines = new QVBoxLayout(fieldHolder);
    fieldLines->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(fieldHolder);
    name_->setObjectName(QStringLiteral("audits.sheet.name"));
    name_->setAccessibleName(QStringLiteral("Process"));
    name_->setPlaceholderText(QStringLiteral("For example, new client onboarding"));
    name_->setFrame(false);
    fieldLines->addWidget(name_);
    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, fieldHolder);
    error_->setObjectName(QStringLiteral("audits.sheet.error"));
    error_->hide();
    fieldLines->addWidget(error_);
    form->addSection(std::nullopt, {fieldHolder});
    outer->addWidget(form, 1);

    guard_ = new UnsavedTextGuard(this, [this] { QDialog::reject(); });
    connect(name_, &QLineEdit::textChanged, this, &StartAuditSheet::refresh);
    refresh();
    name_->setFocus();
}

void StartAuditSheet::refresh() {
    startButton_->setEnabled(!sending_ && !blankOfSpaces(name_->text()));
    guard_->setDirty(!name_->text().trimmed().isEmpty());
}

void StartAuditSheet::cancel() {
    if (!name_->text().trimmed().isEmpty()) {
        guard_->setAsking(true);
        return;
    }
    QDialog::reject();
}

void StartAuditSheet::start() {
    if (sending_ || blankOfSpaces(name_->text())) return;
    sending_ = true;
    refresh();
    QJsonObject body;
    body.insert(QStringLiteral("process"), name_->text());
    [](QPointer<StartAuditSheet> self, API api, QJsonObject body) -> QCoro::Task<> {
        std::optional<QLAudit> audit;
        std::optional<QString> error;
        try {
            audit = co_await api.request<QLAudit>(QStringLiteral("POST"), QStringLiteral("/api/world/process-audits"), QJsonValue(body), timeout);
        } catch (const std::exception& failure) {
            error = describe(failure);
        }
        if (!self) co_return;
        self->sending_ = false;
        if (audit) {
            if (self->made_) self->made_(*audit);
            self->guard_->setDirty(false);
            self->accept();
            co_return;
        }
        self->error_->setText(error.value_or(QString()));
        self->error_->setAccessibleName(self->error_->text());
        self->error_->show();
        self->refresh();
    }(this, api_, body);
}

ProcessAuditView::ProcessAuditView(API api, QLAudit audit, QWidget* parent) : QWidget(parent), api_(std::move(api)), audit_(std::move(audit)) {
    setObjectName(QStringLiteral("audit.page"));
    setWindowTitle(audit_.process);
    column_ = ToolPagePieces::scrollingColumn(this, 12, audit_.process);
    column_->setSpacing(6);
    rebuild();
}

QString ProcessAuditView::questionHeader(const QLAudit& audit) {
    return QStringLiteral("Question ") + QString::number(audit.asked + 1) + QStringLiteral(" of ") + QString::number(audit.total);
}

void ProcessAuditView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (answer_ && audit_.next) answer_->setFocus();
}

void ProcessAuditView::rebuild() {
    clearForRefill(column_);
    QWidget* holder = column_->parentWidget();
    if (audit_.next) {
        auto* header = new QLSectionHeader(questionHeader(audit_), std::nullopt, {}, holder);
        header->setObjectName(QStringLiteral("audit.questionHeader"));
        column_->addWidget(header);
        auto* question = text(audit_.next->question, QLFont::system(15, QFont::DemiBold), QLText::Tone::primary, holder);
        question->setObjectName(QStringLiteral("audit.question"));
        column_->addWidget(question);
        column_->addWidget(text(audit_.next->hint, QLFont::subheadline(), QLText::Tone::secondary, holder));
        auto* answer = new QPlainTextEdit(holder);
        answer->setObjectName(QStringLiteral("audit.answer"));
        answer->setAccessibleName(QStringLiteral("Your answer"));
        answer->setPlaceholderText(QStringLiteral("Your answer"));
        answer->setTabChangesFocus(true);
        const int lineHeight = QFontMetrics(answer->font()).lineSpacing();
        answer->setMinimumHeight(lineHeight * 3 + 16);
        answer->setMaximumHeight(lineHeight * 10 + 16);
        connect(answer, &QPlainTextEdit::textChanged, this, &ProcessAuditView::refreshButtons);
        column_->addWidget(answer);
        answer_ = answer;
        auto* buttons = new QWidget(holder);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 4, 0, 4);
        auto* skip = new QLOutlineCapsuleButton(QStringLiteral("Skip"), buttons);
        skip->setObjectName(QStringLiteral("audit.skip"));
        skip->setAccessibleName(QStringLiteral("Skip"));
        connect(skip, &QAbstractButton::clicked, this, [this] { send(AuditStepPayload{std::nullopt, true, std::nullopt}); });
        auto* next = new QLInkCapsuleButton(QStringLiteral("Next"), buttons);
        next->setObjectName(QStringLiteral("audit.next"));
        next->setAccessibleName(QStringLiteral("Next"));
        connect(next, &QAbstractButton::clicked, this, [this] {
            if (answer_) send(AuditStepPayload{answer_->toPlainText(), std::nullopt, std::nullopt});
        });
        row->addWidget(skip);
        row->addStretch(1);
        row->addWidget(next);
        column_->addWidget(buttons);
        stepButtons_ = buttons;
        nextButton_ = next;
        if (audit_.asked >= 1) {
            column_->addSpacing(16);
            auto* finish = new QLTextButton(QStringLiteral("Finish with what I answered"), QLTextButtonStyle{false, QLFont::body()}, holder);
            finish->setObjectName(QStringLiteral("audit.finish"));
            finish->setAccessibleName(finish->text());
            connect(finish, &QAbstractButton::clicked, this, [this] { send(AuditStepPayload{std::nullopt, std::nullopt, true}); });
            column_->addWidget(finish, 0, Qt::AlignLeft);
            finishButton_ = finish;
        }
    }
    if (audit_.checklist) {
        for (qsizetype s = 0; s < audit_.checklist->size(); ++s) {
            const QLChecklistSection& section = audit_.checklist->at(s);
            column_->addSpacing(16);
            auto* header = new QLSectionHeader(section.title, std::nullopt, {}, holder);
            header->setObjectName(QStringLiteral("audit.checklist.") + QString::number(s));
            column_->addWidget(header);
            for (const QString& item : section.items) {
                auto* line = new QWidget(holder);
                auto* itemRow = new QHBoxLayout(line);
                itemRow->setContentsMargins(0, 4, 0, 4);
                itemRow->setSpacing(10);
                auto* box = new QLGlyph(SymbolName("square"), 13, false, line);
                box->setColor(Color::secondary());
                itemRow->addWidget(box, 0, Qt::AlignTop);
                itemRow->addWidget(new QLText(item, QLFont::body(), QLText::Tone::primary, 0, line), 1);
                line->setAccessibleName(item);
                column_->addWidget(line);
            }
        }
        column_->addSpacing(12);
        column_->addWidget(text(QStringLiteral("To automate a step, ask your bot to make it a repeat job. It asks before it runs anything."),
                                QLFont::footnote(), QLText::Tone::secondary, holder));
    }
    if (!audit_.answers.isEmpty()) {
        column_->addSpacing(16);
        column_->addWidget(new QLSectionHeader(QStringLiteral("Your answers"), std::nullopt, {}, holder));
        for (const QLAuditAnswer& answer : audit_.answers) {
            auto* entry = new QWidget(holder);
            auto* lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 4, 0, 4);
            lines->setSpacing(2);
            lines->addWidget(text(answer.question, QLFont::caption(), QLText::Tone::secondary, entry));
            lines->addWidget(answer.answer ? text(*answer.answer, QLFont::body(), QLText::Tone::primary, entry)
                                           : text(QStringLiteral("Skipped"), QLFont::body(), QLText::Tone::secondary, entry));
            column_->addWidget(entry);
        }
    }
    if (error_) {
        auto* line = text(*error_, QLFont::footnote(), QLText::Tone::red, holder);
        line->setObjectName(QStringLiteral("audit.error"));
        column_->addWidget(line);
    }
    column_->addStretch(1);
    refreshButtons();
}

void ProcessAuditView::refreshButtons() {
    if (stepButtons_) stepButtons_->setEnabled(!sending_);
    if (nextButton_) nextButton_->setEnabled(answer_ && !blankOfSpaces(answer_->toPlainText()));
    if (finishButton_) finishButton_->setEnabled(!sending_);
}

void ProcessAuditView::send(AuditStepPayload payload) {
    if (sending_) return;
    sending_ = true;
    refreshButtons();
    const QString path = QStringLiteral("/api/world/process-audits/") + API::encodePathSegment(audit_.id);
    [](QPointer<ProcessAuditView> self, API api, QString path, QJsonObject body, int generation) -> QCoro::Task<> {
        std::optional<QLAudit> audit;
        std::optional<QString> error;
        try {
            audit = co_await api.request<QLAudit>(QStringLiteral("POST"), path, QJsonValue(body), timeout);
        } catch (const std::exception& failure) {
            error = describe(failure);
        }
        if (!self || generation != self->generation_) co_return;
        self->sending_ = false;
        if (audit) {
            self->audit_ = *audit;
            self->error_.reset();
            self->rebuild();
            if (self->answer_) self->answer_->setFocus();
        } else {
            // The typed answer stays: only the error line is added.
            const QString typed = self->answer_ ? self->answer_->toPlainText() : QString();
            self->error_ = error;
            self->rebuild();
            if (self->answer_) self->answer_->setPlainText(typed);
        }
    }(this, api_, path, payload.toJson(), ++generation_);
}
