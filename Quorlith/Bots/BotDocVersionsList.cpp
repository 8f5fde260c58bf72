#include "Quorlith/Bots/BotDocVersionsList.h"

#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// "Version N" and, when it has a date, how long ago.
class VersionRow final : public QWidget {
public:
    explicit VersionRow(QWidget* parent = nullptr) : QWidget(parent) {
        setMinimumHeight(48);
        line_ = new QHBoxLayout(this);
        line_->setContentsMargins(0, 0, 0, 0);
        name_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, this);
        // The words stand in the middle of the row's height, clear of the dividers above and below.
        line_->addWidget(name_, 0, Qt::AlignVCenter);
        line_->addStretch();
    }

    void set(const BotDoc::Version& version) {
        name_->setText(BotDocVersionsList::versionText(version));
        // The date is there only for a version that has one.
        if (version.changedAt && !when_) {
            when_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, this);
            when_->setObjectName(QStringLiteral("versions.when"));
            line_->addWidget(when_, 0, Qt::AlignVCenter);
        } else if (!version.changedAt && when_) {
            delete when_;
            when_ = nullptr;
        }
        if (when_) when_->setText(relativeDateText(version.changedAt));
    }

private:
    QHBoxLayout* line_;
    QLText* name_;
    QLText* when_ = nullptr;
};

}  // namespace

BotDocVersionsList::BotDocVersionsList(QList<BotDoc::Version> versions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("versions"));
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Nothing in the list is a control: the list itself takes the keyboard, to be read and scrolled.
    scroll_->setAccessibleName(title);
    outer->addWidget(scroll_);
    auto* content = new QWidget;
    content->setMaximumWidth(680);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 0);
    column->setSpacing(0);
    empty_ = new QLText(emptyText, QLFont::body(), QLText::Tone::secondary, 0, content);
    empty_->setObjectName(QStringLiteral("versions.empty"));
    empty_->setContentsMargins(0, 12, 0, 12);
    column->addWidget(empty_);
    rows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0, .dividerInset = 0}, content);
    column->addWidget(rows_);
    column->addStretch();
    auto* centre = new QWidget;
    auto* centred = new QHBoxLayout(centre);
    centred->setContentsMargins(0, 0, 0, 0);
    // The column takes the width up to its widest and stands in the middle past that; an aligned item
    // would be held at its words' width instead, its rows and dividers shrunk into the middle.
    centred->addStretch(0);
    centred->addWidget(content, 100);
    centred->addStretch(0);
    scroll_->setWidget(centre);
    setVersions(versions);
}

void BotDocVersionsList::setVersions(const QList<BotDoc::Version>& versions) {
    // A row is its place in the list (two versions may carry one number): a reload leaves the list,
    // its scroll and the rows as they are and only brings their words up to date.
    QStringList keys;
    keys.reserve(versions.size());
    for (qsizetype i = 0; i < versions.size(); ++i) keys.append(QString::number(i));
    rows_->sync(
        keys,
        [&versions](qsizetype i) -> QWidget* {
            auto* row = new VersionRow;
            row->set(versions.at(i));
            return row;
        },
        [&versions](QWidget* row, qsizetype i) { static_cast<VersionRow*>(row)->set(versions.at(i)); });
    const QList<QWidget*> rows = rows_->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) rows.at(i)->setObjectName(QStringLiteral("versions.row.%1").arg(i));
    empty_->setVisible(versions.isEmpty());
}

QString BotDocVersionsList::versionText(const BotDoc::Version& version) {
    return QStringLiteral("Version %1").arg(version.version.value_or(0));
}
