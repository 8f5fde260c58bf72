#pragma once
// Layout pieces the bot page's files share.

#include <QVBoxLayout>
#include <QWidget>

namespace BotPageLayout {

// A column without margins, its items `spacing` apart.
inline QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace BotPageLayout
