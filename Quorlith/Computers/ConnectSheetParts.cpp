#include "Quorlith/Computers/ConnectSheetParts.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

QVBoxLayout* ConnectSheetParts::frame(QDialog* sheet, const QString& title) {
    sheet->setWindowTitle(title);
    sheet->setMinimumSize(520, 560);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 12, 0, 12);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 0);
    auto* heading = new QLText(title, QLFont::headline(), QLText::Tone::primary, 1, sheet);
    heading->setObjectName(QStringLiteral("sheet.title"));
    bar->addWidget(heading, 1);
    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, sheet);
    done->setObjectName(QStringLiteral("sheet.done"));
    QObject::connect(done, &QAbstractButton::clicked, sheet, &QDialog::accept);
    bar->addWidget(done);
    outer->addLayout(bar);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(content, 1);
    return content;
}

QWidget* ConnectSheetParts::label(SymbolName symbol, const QString& text, std::optional<QColor> color, const QString& objectName) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* glyph = new QLGlyph(symbol, 15, false, row);
    glyph->setColor(color.value_or(Color::inkSecondary()));
    layout->addWidget(glyph, 0, Qt::AlignTop);
    auto* words = new QLText(text, QLFont::body(), QLText::Tone::secondary, 0, row);
    words->setObjectName(objectName);
    words->setColor(color.value_or(Color::inkSecondary()));
    layout->addWidget(words, 1);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

QList<QWidget*> ConnectSheetParts::steps(const QStringList& texts) {
    static const SymbolName numbers[] = {SymbolName("1.circle"), SymbolName("2.circle"), SymbolName("3.circle")};
    QList<QWidget*> rows;
    for (qsizetype i = 0; i < texts.size() && i < 3; ++i) {
        QWidget* row = label(numbers[i], texts.at(i), Color::ink(), QStringLiteral("sheet.step"));
        rows.append(row);
    }
    return rows;
}

QWidget* ConnectSheetParts::shareButton(const QString& text, const QString& objectName) {
    auto* share = new QLTextButton(QStringLiteral("Share"), QLTextButtonStyle{});
    share->setObjectName(objectName);
    QObject::connect(share, &QAbstractButton::clicked, share, [text] { copy(text); });
    return share;
}

void ConnectSheetParts::copy(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QWidget* ConnectSheetParts::codeText(const QString& text, const QString& objectName) {
    auto* code = new QLabel(text);
    code->setObjectName(objectName);
    code->setTextFormat(Qt::PlainText);
    code->setWordWrap(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font = QLFont::sizedLike(font, QLFont::footnote());
    code->setFont(font);
    code->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return code;
}

QLForm* ConnectSheetParts::freshForm(QVBoxLayout* host, QLForm* old) {
    int scroll = 0;
    if (old) {
        scroll = old->verticalScrollBar()->value();
        host->removeWidget(old);
        // Out of the tree at once (a search for a child finds only the new form); deleted once the
        // event that may have started this rebuild has returned.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto* form = new QLForm;
    host->addWidget(form);
    form->verticalScrollBar()->setValue(scroll);
    return form;
}

void ConnectSheetParts::tintFooter(QWidget* section, const QColor& color) {
    if (!section) return;
    if (auto* footer = section->findChild<QLText*>(QStringLiteral("sectionFooter"))) footer->setColor(color);
}
