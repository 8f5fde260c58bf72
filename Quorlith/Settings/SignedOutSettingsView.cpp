/*
 * Lays out a still page of a heading and one sentence, held in the vertical middle by an equal
 * stretch above and below, with each text centred across by its own alignment.
 */
#include "Quorlith/Settings/SignedOutSettingsView.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

SignedOutSettingsView::SignedOutSettingsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings.signedOut"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* heading = new QLText(QStringLiteral("Settings"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 2, this);
    heading->setObjectName(QStringLiteral("settings.signedOut.title"));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(heading);
    auto* words = new QLText(line, QLFont::body(), QLText::Tone::secondary, 0, this);
    words->setObjectName(QStringLiteral("settings.signedOut.line"));
    words->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Shown text and accessible name both come from the header's `line`, so a change of wording
    // there reaches both.
    words->setAccessibleName(line);
    layout->addWidget(words);
    layout->addStretch(1);
}

#include "moc_SignedOutSettingsView.cpp"
