#pragma once

#include "Quorlith/Stores/Notes/NotesListModel.h"

#include <QDialog>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace QLMotion {
struct Animation;
}

class AccountSession;
class UiKit;
class BotLoading;
class NotePage;
class NotesStore;
class QAction;
class QDialog;
class QLabel;
class QListView;
class QStackedWidget;
class QLMenuButton;
class QLText;

// The notes of the shared memory: a count line, a filter menu, rows of notes paged 50 at a time, and
// the "+" menu (write a note, bring notes in, sort). Its search text follows the Mind page's
// (`setMindQuery`), each change loading after a 0.3 s pause. A row opens the note's page on the
// list's own stack; its context menu or the Delete key forgets it with ten seconds to undo.
class NotesView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchPauseMs = 300;

    NotesView(AccountSession& account, UiKit& kit, QWidget* parent = nullptr);
    ~NotesView() override;

    // What the Mind page knows: the memory's note count and its "Up to date as of ..." line.
    void setTotal(std::optional<qint64> total);
    void setFreshness(std::optional<QString> freshness);
    Q_INVOKABLE void setMindQuery(const QString& query);

    [[nodiscard]] NotesListModel& model() { return *model_; }
    // The list's own notes, made with it: a new list starts unread, whatever another list read.
    [[nodiscard]] NotesStore& store() const { return store_; }
    [[nodiscard]] QListView* list() const { return list_; }
    [[nodiscard]] NotePage* page() const;
    [[nodiscard]] QDialog* sheet() const { return sheet_; }

    void load();
    void chooseFilter(NotesListModel::Filter filter);
    // The spring a filter's rows change on (the 0.18 s curve under reduced motion).
    [[nodiscard]] static QLMotion::Animation filterAnimation();
    void chooseSort(NotesListModel::Sort sort);
    void open(int row);
    void forget(int row);
    void writeNote();
    void bringIn();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setupContent();
    void refresh();
    void setupMenus();
    void updateMenus();
    void placeOverlays();
    void closePage();
    void afterChange();

    AccountSession& account_;
    UiKit& kit_;
    NotesStore& store_;
    NotesListModel* model_ = nullptr;
    std::optional<qint64> total_;
    std::optional<QString> freshness_;
    quint64 searchToken_ = 0;
    // A filter was chosen on a list the service filters: its answer's rows cross-fade in.
    bool filterMotion_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* listPage_ = nullptr;
    QLText* count_ = nullptr;
    QLMenuButton* filterButton_ = nullptr;
    QList<QAction*> filterActions_;
    QLMenuButton* add_ = nullptr;
    QListView* list_ = nullptr;
    QLText* empty_ = nullptr;
    BotLoading* loading_ = nullptr;
    QWidget* undoBar_ = nullptr;
    QLabel* undoText_ = nullptr;
    // How far the undo bar is in (0 below the list's bottom edge and clear, 1 in place), and where it
    // is going; it moves up from the bottom edge and fades in, and back out the same way.
    qreal undoShown_ = 0;
    bool undoWanted_ = false;
    QPointer<QVariantAnimation> undoMotion_;
    QPointer<NotePage> page_;
    QPointer<QDialog> sheet_;
};
