#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Approvals/ApprovalDetailView.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Shell/RouteTable.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"

#include <QPointer>
#include <QVBoxLayout>

void registerApprovalRoutes(ScreenRegistry& registry) {
    // An approval's page: the approval the opener holds, else the waiting one with the id. Settled on
    // the page, it has the Inbox read again and leaves. An approval that is no longer there shows an
    // empty page.
    registry.addPage(Route::Kind::approvalPage, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        std::optional<Approval> approval;
        if (route.record.canConvert<Approval>()) approval = route.record.value<Approval>();
        for (const Approval& waiting : account->inbox().approvals())
            if (!approval && waiting.id == route.id) approval = waiting;
        auto* page = new QWidget(parent);
        page->setObjectName(QStringLiteral("approval.page"));
        page->setWindowTitle(QStringLiteral("Approval"));
        if (!approval) return page;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(12, 8, 12, 0);
        ApprovalCardNeeds needs{window.kit(), account->model(), window.router(), account->approvals(), account->clock(),
                                [](QUrl link) { openExternalLink(link); }};
        QPointer<InboxModel> inbox(&account->inbox());
        QPointer<QWidget> guard(page);
        auto* detail = new ApprovalDetailView(needs, account->api(), *approval, [inbox] {
            if (inbox) inbox->load();
        }, [guard] { RouteTable::leave(guard); }, page);
        page->setWindowTitle(detail->title());
        QObject::connect(detail, &QWidget::windowTitleChanged, page, &QWidget::setWindowTitle);
        layout->addWidget(detail, 1);
        return page;
    });
}
