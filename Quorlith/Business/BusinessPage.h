#pragma once

#include "Quorlith/Business/BusinessNeeds.h"
#include "Quorlith/Views/UsageRow.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class BotView;
class BusinessLearnSection;
class KeyedRows;
class NavStack;
class QFrame;
class QLRowButton;
class QLText;
class QScrollArea;
class QVBoxLayout;
class UsageMeter;

// What every bot knows about the business: the main bot's sentence, how full the profile is, the found
// card when something waits for review, the fields by section, and "Learn from more". A profile that
// holds nothing yet shows the learn section instead. Narrower than 900 it is one column whose rows push
// the field, learn and review pages; from 900 on the column is 400 wide and the rows choose what a pane
// beside it shows. The profile is loaded each time the page shows, and on Refresh (F5). The parts are
// made once; sections and field rows are kept by title and key and updated in place.
class BusinessPage final : public QWidget {
    Q_OBJECT
public:
    BusinessPage(BusinessNeeds needs, std::optional<BusinessPane> pane = std::nullopt, QWidget* parent = nullptr);
    ~BusinessPage() override;

    enum class Shows { placeholder, loadError, learn, profile };
    [[nodiscard]] Shows shows() const;
    [[nodiscard]] bool wide() const { return wide_; }
    [[nodiscard]] const std::optional<BusinessPane>& pane() const { return pane_; }
    [[nodiscard]] QWidget* paneWidget() const { return paneWidget_; }
    [[nodiscard]] NavStack* stack() const { return stack_; }

    // A row's choice: the pane in the wide layout, a pushed page in the narrow one.
    void open(const BusinessPane& pane);
    void reload();

    // The filled meter's line, when the profile says both how many fields are filled and of how many.
    [[nodiscard]] static std::optional<UsageRow> filledRow(const std::optional<BusinessProfileView::Filled>& filled);
    static constexpr int wideFrom = 900;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void makeProfile();
    void renderProfile();
    void renderPane();
    void setWide(bool wide);
    [[nodiscard]] QWidget* makePage(const BusinessPane& pane, bool embedded);
    // A row that opens `target`: pushed when narrow, chosen for the pane when wide.
    [[nodiscard]] QLRowButton* makeRow(QWidget* content, const QString& name, const BusinessPane& target);
    void markRow(QLRowButton* row, const BusinessPane& target) const;
    [[nodiscard]] QWidget* makeSection(const BusinessProfileView::Section& section);
    void updateSection(QWidget* block, const BusinessProfileView::Section& section);
    [[nodiscard]] QWidget* makeFieldRow(const BusinessField& field);
    void updateFieldRow(QWidget* row, const BusinessField& field);

    BusinessNeeds needs_;
    std::optional<BusinessPane> pane_;
    bool wide_ = false;
    NavStack* stack_;
    QScrollArea* scroll_;
    QWidget* placeholder_;
    QWidget* loadError_;
    QPointer<BusinessLearnSection> learn_;
    QWidget* learnHolder_;
    QWidget* full_;
    BotView* face_ = nullptr;
    QLText* headline_ = nullptr;
    QVBoxLayout* headerLayout_ = nullptr;
    UsageMeter* meter_ = nullptr;
    KeyedRows* found_ = nullptr;
    KeyedRows* sections_ = nullptr;
    QLText* fillSummary_ = nullptr;
    QLRowButton* learnRow_ = nullptr;
    QFrame* divider_;
    QWidget* paneHolder_;
    QPointer<QWidget> paneWidget_;
    std::optional<BusinessPane> paneShown_;
};
