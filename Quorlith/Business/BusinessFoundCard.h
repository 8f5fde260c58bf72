#pragma once

#include "Quorlith/Wire/BusinessProfileRecords.h"

#include <QWidget>
#include <functional>

class AppModel;
class QAbstractButton;
class QHBoxLayout;
class QLText;
class UiKit;

// The main bot's live card that tells the owner what the service found for the profile and waits for
// their review: the service's own title or "I found N things.", the first two findings with the mark of
// their source, and "Review".
class BusinessFoundCard final : public QWidget {
    Q_OBJECT
public:
    // `onReview` opens the review: in the business page's pane, or pushed as a page.
    BusinessFoundCard(UiKit& kit, const AppModel& model, const BusinessProfileView& profile, std::function<void()> onReview,
                      bool quiet, QWidget* parent = nullptr);

    [[nodiscard]] QAbstractButton* reviewButton() const { return review_; }
    // Shows the profile's findings and the main bot as they are now, in place: "Review" keeps the
    // keyboard through a read that changed the findings.
    void present(const AppModel& model, const BusinessProfileView& profile);

    // What the card says, worked out from the profile.
    [[nodiscard]] static QString title(const BusinessProfileView& profile);
    [[nodiscard]] static QList<BusinessProfileView::CheckLine> lines(const BusinessProfileView& profile);
    // The logo a line shows: its source's logo, else its kind, else "website".
    [[nodiscard]] static QString logoOf(const std::optional<BusinessSource>& source);

private:
    struct Line {
        QHBoxLayout* row = nullptr;
        QWidget* logo = nullptr;
        QString logoId;
        QLText* words = nullptr;
    };
    QAbstractButton* review_;
    QList<Line> lines_;
    class LiveCard* card_ = nullptr;
};
