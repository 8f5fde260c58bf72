#include "Quorlith/Shell/PlaceScreen.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceScreen::PlaceScreen(MacPlace place, AppModel& model, QWidget* parent) : QWidget(parent), place_(place), model_(model) {
    setObjectName(QStringLiteral("place.") + MacPlaces::rawValue(place));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 28, 40, 40);
    column->setSpacing(14);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("place.title"));
    title_->setFont(QLFont::system(26, QFont::Bold));
    title_->setTextFormat(Qt::PlainText);
    column->addWidget(title_);
    column->addStretch(2);

    auto* symbol = new QLGlyph(SymbolName::find(MacPlaces::symbol(place)).value_or(SymbolName("circle")), 40, false, this);
    symbol->setColor(Color::tertiary());
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* empty = new QLabel(unavailable, this);
    empty->setObjectName(QStringLiteral("place.empty"));
    empty->setFont(QLFont::body());
    empty->setAlignment(Qt::AlignHCenter);
    QPalette palette = empty->palette();
    palette.setColor(QPalette::WindowText, Color::secondary());
    empty->setPalette(palette);
    column->addWidget(empty);
    column->addStretch(3);

    connect(&model_, &AppModel::changed, this, &PlaceScreen::refresh);
    refresh();
}

QString PlaceScreen::title() const { return MacPlaces::title(place_, model_); }

void PlaceScreen::refresh() { title_->setText(title()); }

#include "moc_PlaceScreen.cpp"
