#pragma once

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/KitTest.h"
#include "tests/support/TestPreferences.h"

#include <QDir>
#include <QImage>
#include <QWidget>

// The approval screens over a real local server: the decisions of ApprovalWorld, an app model, a
// window's router, a test kit and a manual clock for the screens' own waits (the decisions keep the
// real clock for their short repeat wait). Evidence links opened land in `opened`.
struct ApprovalScreenWorld {
    ApprovalWorld world;
    TestPreferences preferences;
    AppModel model{world.api, preferences.app()};
    Router router;
    std::unique_ptr<UiKit> kit = makeTestKit();
    ManualClock clock;
    QList<QUrl> opened;

    ApprovalScreenWorld() { preferences.app().remove(AppModel::mainBotPreference); }

    ApprovalCardNeeds needs() {
        return ApprovalCardNeeds{*kit, model, router, world.actions, clock, [this](QUrl url) { opened.append(url); }};
    }
    FakeService& service() { return world.service; }
};

// Saves a picture of `widget` in the temporary folder (looked at by hand; not compared).
inline bool savePicture(QWidget& widget, const QString& name) {
    widget.show();
    return widget.grab().toImage().save(QDir::temp().filePath(name));
}
