#include "Quorlith/Inbox/InboxListView.h"

#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QScrollArea>
#include <QVBoxLayout>

QString InboxListView::whenLine(const QLTask& task) {
    const std::optional<QString> when = task.doneAt ? task.doneAt : task.due;
    if (!when) return {};
    if (task.state == QLatin1String("done")) return QStringLiteral("Done, ") + shortDateTimeText(when);
    return *when;
}

QString InboxListView::emptyText(const QString& title) {
    return title == QLatin1String("Logbook") ? QStringLiteral("Finished work will show up here.") : QStringLiteral("Nothing here.");
}

InboxListView::InboxListView(QString title, QList<QLTask> items, std::function<void(const QString&)> openTask, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    setObjectName(QStringLiteral("inbox.place"));
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 8, 20, 40}, .spacing = 0});
    QScrollArea* scroll = scrolled.area;
    QWidget* content = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    if (items_.isEmpty()) {
        auto* empty = new QLText(emptyText(title), QLFont::body(), QLText::Tone::secondary, 0, content);
        empty->setObjectName(QStringLiteral("inbox.place.empty"));
        column->addWidget(empty);
    }
    auto* rows = new QLRowGroup(0, content);
    rows->setItems(items_, [&](const QLTask& task) -> QWidget* {
        const QString when = whenLine(task);
        auto* row = new QLRow(task.title, when.isEmpty() ? std::nullopt : std::optional<QString>(when), 0, QFont::Normal, nullptr, nullptr);
        auto* button = new QLRowButton(row, rows);
        button->setObjectName(QStringLiteral("inbox.place.row.") + task.id);
        const QString id = task.id;
        connect(button, &QAbstractButton::clicked, this, [openTask, id] {
            if (openTask) openTask(id);
        });
        return button;
    });
    column->addWidget(rows);
    column->addStretch(1);
    outer->addWidget(scroll);
}

#include "moc_InboxListView.cpp"
