#include "Quorlith/Business/SharingView.h"

#include "Quorlith/Business/NewShareSheet.h"
#include "Quorlith/Business/ShareApprovalSheet.h"
#include "Quorlith/Business/ShareRow.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Business/SharesStore.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

SharingView::SharingView(API api, Present present, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), present_(std::move(present)), store_(std::make_unique<SharesStore>(api_)) {
    setObjectName(QStringLiteral("sharing.page"));
    setWindowTitle(QStringLiteral("Sharing"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_, 1);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &SharingView::refresh);
    connect(store_.get(), &SharesStore::changed, this, &SharingView::render);
    render();
}

SharingView::~SharingView() {
    if (sheet_) sheet_->close();
}

QDialog* SharingView::openSheet() const { return sheet_.data(); }

void SharingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void SharingView::refresh() {
    [](QPointer<SharesStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_.get());
}

void SharingView::present(QDialog* sheet) {
    sheet_ = sheet;
    if (present_) {
        present_(sheet, this);
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void SharingView::addShare() {
    if (!store_->view() || store_->view()->connected.isEmpty() || !store_->view()->stored) return;
    QPointer<SharingView> self(this);
    present(new NewShareSheet(api_, store_->view()->connected, [self](const QLShare& share) {
        if (self) self->shareMade(share);
    }, this));
}

void SharingView::shareMade(const QLShare& share) {
    QPointer<SharingView> self(this);
    // The form is still closing; its approval opens once it has gone.
    QMetaObject::invokeMethod(this, [self, share] {
        if (!self) return;
        self->present(new ShareApprovalSheet(share, [self, id = share.id](bool approve) {
            if (self && approve)
                [](QPointer<SharesStore> store, QString shareId) -> QCoro::Task<> {
                    const QString approve = QStringLiteral("approve");
                    if (store) co_await store->act(shareId, approve);
                }(self->store_.get(), id);
        }, self));
    }, Qt::QueuedConnection);
    refresh();
}

void SharingView::rowTapped(const QLShare& share) {
    if (share.state != QLatin1String("pending")) return;
    QPointer<SharingView> self(this);
    present(new ShareApprovalSheet(share, [self, id = share.id](bool approve) {
        if (self && approve)
            [](QPointer<SharesStore> store, QString shareId) -> QCoro::Task<> {
                const QString approve = QStringLiteral("approve");
                    if (store) co_await store->act(shareId, approve);
            }(self->store_.get(), id);
    }, this));
}

void SharingView::stopSharing(const QLShare& share) {
    [](QPointer<SharesStore> store, QString id) -> QCoro::Task<> {
        const QString revoke = QStringLiteral("revoke");
        if (store) co_await store->act(id, revoke);
    }(store_.get(), share.id);
}

void SharingView::render() {
    // The page is made again from the store's state: a few rows, each change a reload.
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const std::optional<QLSharesView>& view = store_->view();
    const std::optional<QString>& error = store_->error();
    if (!view) {
        if (error) {
            auto* line = new QLText(*error, QLFont::body(), QLText::Tone::secondary, 0);
            line->setObjectName(QStringLiteral("sharing.error"));
            line->setAlignment(Qt::AlignCenter);
            contentLayout_->addWidget(line, 1);
        } else {
            auto* spinner = new QLSpinner(nullptr, 20);
            spinner->setAccessibleName(QStringLiteral("Loading"));
            contentLayout_->addWidget(spinner, 1, Qt::AlignCenter);
        }
        return;
    }
    auto* form = new QLForm;
    contentLayout_->addWidget(form, 1);
    const bool canAdd = !view->connected.isEmpty() && view->stored;
    auto* add = new QPushButton(QStringLiteral("Share part of an account"));
    add->setObjectName(QStringLiteral("sharing.add"));
    add->setAccessibleName(QStringLiteral("Share part of an account"));
    add->setIcon(QIcon(Glyphs::pixmap("person.crop.circle.badge.plus", 16, Color::ink(), devicePixelRatioF())));
    add->setFlat(true);
    add->setEnabled(canAdd);
    connect(add, &QPushButton::clicked, this, &SharingView::addShare);
    form->addSection(std::nullopt, {add},
                     view->connected.isEmpty() ? QStringLiteral("Connect an account first, then share just one part of it.")
                                               : QStringLiteral("They see only the part you pick, nothing else in the account. Read only unless you choose otherwise."));
    if (view->note) form->addSection(std::nullopt, {new QLText(*view->note, QLFont::footnote(), QLText::Tone::secondary, 0)});
    form->addSection(std::nullopt, {new QLText(QStringLiteral("A share saves what you picked and your approval. Opening the shared part from their account is not switched on yet."),
                                               QLFont::footnote(), QLText::Tone::secondary, 0)});
    if (!view->mine.isEmpty()) {
        QList<QWidget*> rows;
        for (const QLShare& share : view->mine) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* body = new QLRowButton(new ShareRow(share));
            body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            body->setObjectName(QStringLiteral("share.") + share.id);
            body->setAccessibleName(ShareRow::title(share) + QStringLiteral(", ") + ShareRow::stateWord(share.state));
            connect(body, &QAbstractButton::clicked, this, [this, share] { rowTapped(share); });
            line->addWidget(body, 1);
            if (share.state == QLatin1String("active") || share.state == QLatin1String("pending")) {
                // The trailing action a swipe would show, as a button and in the row's menu.
                auto* stop = new QLTextButton(QStringLiteral("Stop sharing"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)}, row);
                stop->setDestructiveRole(true);
                stop->setObjectName(QStringLiteral("share.stop.") + share.id);
                stop->setAccessibleName(QStringLiteral("Stop sharing ") + ShareRow::title(share));
                connect(stop, &QAbstractButton::clicked, this, [this, share] { stopSharing(share); });
                line->addWidget(stop);
                body->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(body, &QWidget::customContextMenuRequested, this, [this, body, share](const QPoint& at) {
                    auto* menu = new QMenu(body);
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->addAction(QStringLiteral("Stop sharing"), this, [this, share] { stopSharing(share); });
                    menu->popup(body->mapToGlobal(at));
                });
            }
            rows.append(row);
        }
        form->addSection(QStringLiteral("You shared"), rows);
    }
    if (!view->withMe.isEmpty()) {
        QList<QWidget*> rows;
        for (const QLShare& share : view->withMe) {
            auto* row = new ShareRow(share);
            row->setAccessibleName(ShareRow::title(share));
            rows.append(row);
        }
        form->addSection(QStringLiteral("Shared with you"), rows);
    }
    if (error) {
        auto* line = new QLText(*error, QLFont::footnote(), QLText::Tone::primary, 0);
        line->setObjectName(QStringLiteral("sharing.error"));
        line->setColor(Color::red());
        form->addSection(std::nullopt, {line});
    }
}

#include "moc_SharingView.cpp"
