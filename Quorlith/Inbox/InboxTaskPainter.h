#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

class AppModel;
class InboxTaskList;
struct InboxTaskItem;

// The painted to-do rows of an Inbox list: the tick or the face of the bot that holds the task, the
// title, the meta line, the high-priority mark and a failed action's reason, laid out as the row
// widget lays itself out:
//
//   | 12                                                        |
//   | tick (or face) 24    | 12 | title (body, 1-2 lines)| mark |
//   |                      |    | 2, meta (footnote)    |       |
//   |                      | 10, problem (footnote, red)         |
//   | 12                                                        |
//   '------ 36 ------ hairline to the end (not under the last row)
// The tick takes a slot of 24, so titles line up with the hairlines and the opened row's details;
// the press reaches 44 around the tick's middle.
//
// A bot's face is drawn still, once per bot and look; the faces of the bots the list says are at
// work in view are drawn in the pose their bot's motion has now (see moveFaces).
class InboxTaskPainter final : public QStyledItemDelegate {
public:
    static constexpr int padding = 12;
    static constexpr int slotWidth = 24;
    static constexpr int tickReach = 44;
    static constexpr int faceSize = 22;

    InboxTaskPainter(InboxTaskList* list, AppModel& model);
    ~InboxTaskPainter() override;

    // The row's height across `width`: a title wider than its room takes a second line.
    [[nodiscard]] int paintedHeight(const InboxTaskItem& item, int width) const;
    // How many lines the title takes across a row `width` wide (1 or 2).
    [[nodiscard]] int titleLines(const InboxTaskItem& item, int width) const;
    // Where a row's face stands in its row's box.
    [[nodiscard]] static QRect faceRect(const QRect& box);

    // What the list moves now: rows fading in (at `arrivalShare`), and the one tick changing symbol.
    QSet<QString> arriving;
    qreal arrivalShare = 1;
    struct Tick {
        QString id;
        bool wasTicked = false;
        qreal progress = 0;
        bool moves = false;
    };
    std::optional<Tick> tick;

    // Rows gliding to their places are drawn by the list (through paintRow), not where they stand.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Paints the row of `index` in `option.rect`, wherever that is.
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override;
    // The opened row's widget takes the whole row (not the room beside a check box).
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override;

    // The bots' looks changed: their still faces are drawn again.
    void forgetFaces() { faces_.clear(); }

    // The faces of these bots move as a busy bot's face does (each bot's motion seeded by its role
    // key, as its face elsewhere is), stepped to `date` with the calm rule when `calm`; others, and
    // every face once the set is empty, are drawn still. Answers whether any face moves.
    bool moveFaces(const QSet<QString>& botIds, BotDate date, bool calm);
    // Whether the face of `botId` moves now.
    [[nodiscard]] bool faceMoves(const QString& botId) const { return moving_.contains(botId); }

private:
    // Each title's width in the body font, measured once: every relayout asks of thousands of rows.
    [[nodiscard]] int titleAdvance(const QString& title) const;
    mutable QHash<QString, int> advances_;
    mutable QList<int> charAdvances_;

    struct Face {
        BotLook look;
        qreal dpr = 1;
        QPixmap pixmap;
    };
    [[nodiscard]] std::optional<BotLook> lookOf(const QString& botId, const std::optional<QString>& assignee) const;
    [[nodiscard]] QPixmap stillFace(const QString& botId, const std::optional<QString>& assignee, qreal dpr) const;

    InboxTaskList* list_;
    AppModel& model_;
    mutable QHash<QString, Face> faces_;
    // The moving faces' motions, by bot id (kept while the bot's face moves).
    QHash<QString, std::shared_ptr<BotMotion>> moving_;
};
