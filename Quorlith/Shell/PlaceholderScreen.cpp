#include "Quorlith/Shell/PlaceholderScreen.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& line, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("placeholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* heading = new QLText(title, QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 2, this);
    heading->setObjectName(QStringLiteral("placeholder.title"));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(heading);
    auto* quiet = new QLText(line, QLFont::body(), QLText::Tone::secondary, 0, this);
    quiet->setObjectName(QStringLiteral("placeholder.line"));
    quiet->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(quiet);
    layout->addStretch(1);
}

#include "moc_PlaceholderScreen.cpp"
