#include "Quorlith/Shell/OwnerPrompt.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"

#include <QApplication>
#include <QPointer>

OwnerPrompt makeOwnerPrompt(const QString& reason) {
    QWidget* window = QApplication::activeWindow();
    auto* sheet = new QLConfirmSheet(reason, QStringLiteral("Type your login password to confirm."), window);
    sheet->setObjectName(QStringLiteral("ownerCheck"));
    auto* field = new QLUnderlinedField(QLUnderlinedField::Line::hairline, sheet);
    field->setObjectName(QStringLiteral("ownerCheck.password"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("Password"));
    field->setAccessibleName(QStringLiteral("Password"));
    sheet->addContent(field);
    auto* problem = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, sheet);
    problem->setObjectName(QStringLiteral("ownerCheck.problem"));
    problem->setVisible(false);
    sheet->addContent(problem);
    sheet->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel);
    sheet->setDefaultButton(sheet->addButton(QStringLiteral("Confirm"), QLConfirmSheet::Role::confirm));

    OwnerPrompt prompt;
    prompt.dialog = sheet;
    prompt.password = field;
    QPointer<QLConfirmSheet> shown(sheet);
    QPointer<QWidget> over(window);
    prompt.show = [shown, over] {
        if (shown) QLSheetCard::present(*shown, over, QLSheetCard::AfterClose::keep);
    };
    prompt.showProblem = [problem = QPointer<QLText>(problem)](const QString& text) {
        if (!problem) return;
        problem->setText(text);
        problem->setVisible(true);
    };
    return prompt;
}
