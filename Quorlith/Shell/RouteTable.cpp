#include "Quorlith/Shell/RouteTable.h"

#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Shell/PlaceholderScreen.h"

#include <QDialog>
#include <QPointer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace RouteTable {

QString title(const Route& route) {
    switch (route.kind) {
    case Route::Kind::place: return MacPlaces::menuTitle(route.place);
    case Route::Kind::botPage:
    case Route::Kind::botDetail: return QStringLiteral("Bot");
    case Route::Kind::botChatSettings: return QStringLiteral("Chat settings");
    case Route::Kind::newBot: return QStringLiteral("New bot");
    case Route::Kind::mainSpirit: return QStringLiteral("Spirit");
    case Route::Kind::computerPage:
    case Route::Kind::liveScreen:
    case Route::Kind::deskSession: return QStringLiteral("Computer");
    case Route::Kind::connectThisMac: return QStringLiteral("Connect this Mac");
    case Route::Kind::routing: return QStringLiteral("Which AI runs where");
    case Route::Kind::addYourAI: return QStringLiteral("Add your AI");
    case Route::Kind::makerModels: return QStringLiteral("Models");
    case Route::Kind::knew: return QStringLiteral("What I knew");
    case Route::Kind::notes: return QStringLiteral("Notes");
    case Route::Kind::notePage: return QStringLiteral("Note");
    case Route::Kind::orbit: return QStringLiteral("Mind");
    case Route::Kind::toolBelt: return QStringLiteral("Skills");
    case Route::Kind::modelCatalog: return QStringLiteral("Models");
    case Route::Kind::event: return QStringLiteral("Event");
    case Route::Kind::approvalPage: return QStringLiteral("Approval");
    case Route::Kind::library: return QStringLiteral("Library");
    case Route::Kind::jobSteps:
    case Route::Kind::answerSteps: return QStringLiteral("Steps");
    case Route::Kind::jobTasks: return QStringLiteral("Background tasks");
    case Route::Kind::business: return QStringLiteral("Business");
    case Route::Kind::sharing: return QStringLiteral("Sharing");
    case Route::Kind::connectedApps: return QStringLiteral("Connected apps");
    case Route::Kind::account: return QStringLiteral("Account");
    case Route::Kind::processAudits: return QStringLiteral("Processes");
    case Route::Kind::fixProposal: return QStringLiteral("Fix");
    case Route::Kind::automations: return QStringLiteral("Automations");
    case Route::Kind::run: return QStringLiteral("Run");
    case Route::Kind::sessions: return QStringLiteral("Sessions");
    case Route::Kind::screenSettings: return QStringLiteral("Settings");
    case Route::Kind::enrichCompany: return QStringLiteral("Enrich a company");
    case Route::Kind::computersList: return QStringLiteral("Computers");
    }
    return {};
}

QWidget* placeholderPage(const Route& route, const QString& line, QWidget* parent) {
    auto* page = new PlaceholderScreen(title(route), line, parent);
    page->setProperty("route", Route::kindName(route.kind));
    return page;
}

QDialog* pageSheet(QWidget* page, QWidget* parent) {
    auto* sheet = new QDialog(parent);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    if (page) {
        // A page has no way out of its own when it stands alone: the sheet's bar gives it "Done", as
        // the sheets made as sheets have.
        // The page's title and "Done" share the one line, as a stack's bar names a pushed page.
        auto* bar = new QWidget(sheet);
        bar->setObjectName(QStringLiteral("sheet.bar"));
        auto* barLine = new QHBoxLayout(bar);
        barLine->setContentsMargins(20, 10, 14, 6);
        auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, bar);
        done->setObjectName(QStringLiteral("sheet.done"));
        QObject::connect(done, &QAbstractButton::clicked, sheet, &QDialog::reject);
        // As wide a gap before the title as "Done" takes after it: the title stays in the middle.
        barLine->addSpacing(done->sizeHint().width());
        auto* heading = new QLText(page->windowTitle(), QLFont::headline(), QLText::Tone::primary, 1, bar);
        heading->setObjectName(QStringLiteral("sheet.title"));
        heading->setAlignment(Qt::AlignCenter);
        QObject::connect(page, &QWidget::windowTitleChanged, heading, &QLText::setText);
        barLine->addWidget(heading, 1, Qt::AlignVCenter);
        barLine->addWidget(done, 0, Qt::AlignVCenter);
        layout->addWidget(bar);
        sheet->setWindowTitle(page->windowTitle());
        page->setParent(sheet);
        // The sheet's bar names the page.
        NavStack::hideHeadings(*page);
        layout->addWidget(page);
        // While a stack inside the page shows a pushed page, that stack's bar (its way back and the
        // pushed page's title) is the sheet's one bar; back at its root, the sheet's own bar returns.
        const auto follow = [bar = QPointer<QWidget>(bar), page = QPointer<QWidget>(page)] {
            if (!bar || !page) return;
            const auto inner = page->findChildren<NavStack*>();
            bar->setVisible(std::none_of(inner.begin(), inner.end(), [](const NavStack* stack) { return stack->bar() && stack->depth() > 0; }));
        };
        for (NavStack* inner : page->findChildren<NavStack*>()) QObject::connect(inner, &NavStack::pathChanged, bar, follow);
        follow();
        // A page is made for a window's width, not for its own size hint (a scroll area's is a few
        // lines): its sheet opens at a page's size, within the window it covers.
        sheet->setMinimumSize(560, 560);
        QSize size(640, 760);
        if (parent) size = size.boundedTo(parent->window()->size() - QSize(48, 48)).expandedTo(sheet->minimumSize());
        sheet->resize(size);
    }
    return sheet;
}

void leave(QWidget* page) {
    if (!page) return;
    if (auto* stack = qobject_cast<NavStack*>(page->parentWidget())) {
        stack->dismiss(page);
        return;
    }
    if (auto* sheet = qobject_cast<QDialog*>(page->window())) sheet->close();
}

}
