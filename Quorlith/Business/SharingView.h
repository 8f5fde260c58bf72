#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ShareRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class KeyedRows;
class QDialog;
class QLSpinner;
class QLText;
class QAbstractButton;
class SharesStore;

// The sharing page: a new share of one part of a connected account, the shares the user made and the
// shares others made with them. Loads each time it shows, on Refresh (F5) and after every action; the
// parts are made once and each share's row is kept by its id, so a reload leaves the keyboard in place.
class SharingView final : public QWidget {
    Q_OBJECT
public:
    using Present = std::function<void(QDialog*, QWidget*)>;
    explicit SharingView(API api, Present present = {}, QWidget* parent = nullptr);
    ~SharingView() override;

    [[nodiscard]] SharesStore& store() const { return *store_; }
    [[nodiscard]] QDialog* openSheet() const;

    void refresh();
    void addShare();
    // A "You shared" row: a waiting share opens its approval again; others do nothing.
    void rowTapped(const QLShare& share);
    void shareMade(const QLShare& share);
    void stopSharing(const QLShare& share);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void present(QDialog* sheet);
    void askApproval(const QLShare& share);
    [[nodiscard]] QWidget* makeMineRow(const QLShare& share);
    void updateMineRow(QWidget* row, const QLShare& share);
    [[nodiscard]] std::optional<QLShare> mine(const QString& id) const;

    API api_;
    Present present_;
    std::unique_ptr<SharesStore> store_;
    QLSpinner* spinner_;
    QLText* loadError_;
    QWidget* form_;
    QAbstractButton* add_;
    QWidget* addSection_;
    QWidget* noteSection_;
    QLText* note_;
    QWidget* mineSection_;
    KeyedRows* mine_;
    QWidget* withMeSection_;
    KeyedRows* withMe_;
    QWidget* errorSection_;
    QLText* error_;
    QPointer<QDialog> sheet_;
};
