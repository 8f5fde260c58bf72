#include "Quorlith/Bots/BotDocVersionsList.h"

#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

BotDocVersionsList::BotDocVersionsList(QList<BotDoc::Version> versions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("versions"));
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Nothing in the list is a control: the list itself takes the keyboard, to be read and scrolled.
    scroll->setAccessibleName(title);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setMaximumWidth(680);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 0);
    column->setSpacing(0);
    if (versions.isEmpty()) {
        auto* empty = new QLText(emptyText, QLFont::body(), QLText::Tone::secondary, 0, content);
        empty->setObjectName(QStringLiteral("versions.empty"));
        empty->setContentsMargins(0, 12, 0, 12);
        column->addWidget(empty);
    }
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const BotDoc::Version& version = versions.at(i);
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("versions.row.%1").arg(i));
        row->setMinimumHeight(48);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLText(versionText(version), QLFont::body(), QLText::Tone::primary, 1, row));
        line->addStretch();
        if (version.changedAt) {
            auto* when = new QLText(relativeDateText(version.changedAt), QLFont::body(), QLText::Tone::secondary, 1, row);
            when->setObjectName(QStringLiteral("versions.when"));
            line->addWidget(when);
        }
        column->addWidget(row);
        if (i < versions.size() - 1) column->addWidget(new QLRowDivider(0, content));
    }
    column->addStretch();
    auto* centre = new QWidget;
    auto* centred = new QHBoxLayout(centre);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(content, 1, Qt::AlignHCenter);
    scroll->setWidget(centre);
}

QString BotDocVersionsList::versionText(const BotDoc::Version& version) {
    return QStringLiteral("Version %1").arg(version.version.value_or(0));
}
