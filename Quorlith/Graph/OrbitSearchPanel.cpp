/*
 * Stacks the hit rows above a line for an empty result and a text field, and turns what the user
 * does into signals. Typing and Return go out as `queryEdited` and `submitted`; the owner answers
 * through `setHits`, which rebuilds the rows from scratch. A row's click handler carries its graph
 * index back out as `picked`.
 */
#include "Quorlith/Graph/OrbitSearchPanel.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Graph/OrbitGlass.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

OrbitSearchPanel::OrbitSearchPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orbit.searchPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);
    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    column->addLayout(rowsLayout_);

    nothing_ = new QLText(QStringLiteral("Nothing by that name."), QLFont::footnote(), QLText::Tone::secondary, 1, this);
    nothing_->setObjectName(QStringLiteral("orbit.search.nothing"));
    nothing_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nothing_->setMinimumHeight(44);
    nothing_->hide();
    column->addWidget(nothing_);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("orbit.search.field"));
    field_->setPlaceholderText(QStringLiteral("Search Orbit"));
    field_->setAccessibleName(QStringLiteral("Search Orbit"));
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    field_->setFont(QLFont::body());
    field_->setMinimumHeight(44);
    // `textEdited` fires for the user's typing but not for `setText`, so filling the field from
    // code sends no query.
    connect(field_, &QLineEdit::textEdited, this, &OrbitSearchPanel::queryEdited);
    connect(field_, &QLineEdit::returnPressed, this, &OrbitSearchPanel::submitted);
    column->addWidget(field_);
    setFocusProxy(field_);
}

void OrbitSearchPanel::setHits(const QList<std::pair<int, QString>>& hits, bool nothing) {
    // Old rows are hidden at once because `deleteLater` waits for the event loop, and a hidden row
    // takes no room in the layout. Deleting directly could destroy a row still sending its click.
    for (QWidget* row : std::as_const(rows_)) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    for (qsizetype i = 0; i < std::min<qsizetype>(hits.size(), shownRows); ++i) {
        const auto& [index, name] = hits.at(i);
        auto* label = new QLText(name, QLFont::body(), QLText::Tone::primary, 1, nullptr);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* row = new QLRowButton(label, this);
        row->setObjectName(QStringLiteral("orbit.search.hit.%1").arg(i));
        row->setAccessibleName(name);
        row->setMinimumHeight(44);
        // Tab from the field reaches each hit; a click leaves the keys in the field.
        row->setFocusPolicy(Qt::TabFocus);
        // The graph index is copied into the handler, since `hits` may be gone by the click. It
        // differs from `i`: row 0 may pick node 57.
        connect(row, &QAbstractButton::clicked, this, [this, index = index] { Q_EMIT picked(index); });
        rowsLayout_->addWidget(row);
        row->show();  // now, so the panel's size counts it at once
        rows_.append(row);
    }
    nothing_->setVisible(nothing);
    updateGeometry();
}

// `isHidden` reads the line's own flag; `isVisible` would also be false whenever the panel itself
// is not on screen.
bool OrbitSearchPanel::showsNothing() const { return !nothing_->isHidden(); }

void OrbitSearchPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OrbitGlass::paint(painter, rect(), 22);
}

#include "moc_OrbitSearchPanel.cpp"
