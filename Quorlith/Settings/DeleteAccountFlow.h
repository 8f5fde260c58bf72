#pragma once

#include "Quorlith/Service/API.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QLButton;
class QLCapsuleButton;
class QLText;
class QLineEdit;
class QLButton;
class QStackedWidget;
class Session;

// The two steps that delete the workspace and the account: what deletion removes and when, with a copy
// of the data offered first; then the workspace's name typed to confirm. The service schedules the
// deletion; on success the flow closes and the session signs out with a message that names the day.
//
// The copy is written to a folder of the user's own that lasts past a logout (only they can read it)
// and "Save your copy" copies it where they choose; nothing deletes it, not even a flow closed before
// the copy was done. When a deletion is scheduled after a copy was made, the flow says where the copy
// is before it closes and the session signs out. "Delete my account" does not wait for a copy still
// being made (the request then says "skipped"). While the request runs only "Cancel" closes the flow;
// the request goes on, and a deletion it schedules still signs the session out.
class DeleteAccountFlow final : public QDialog {
    Q_OBJECT
public:
    DeleteAccountFlow(API api, Session& session, QString workspace, qint64 waitDays, std::function<void()> close,
                      QWidget* parent = nullptr);
    ~DeleteAccountFlow() override;

    [[nodiscard]] int step() const { return step_; }
    [[nodiscard]] bool nameMatches() const;
    [[nodiscard]] bool exporting() const { return exporting_; }
    [[nodiscard]] bool working() const { return working_; }
    [[nodiscard]] const std::optional<QString>& exportPath() const { return exportPath_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }

    void goOn();   // "Continue"
    void goBack(); // "Back"
    void setTyped(const QString& typed);
    void makeCopy();
    void deleteWorkspace();
    // Copies the private copy to `path` (a file there is replaced); false when it could not.
    bool saveCopyTo(const QString& path);

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    static void signOut(QPointer<Session> session, std::optional<QString> day);

    API api_;
    QPointer<Session> session_;
    QString workspace_;
    qint64 waitDays_;
    std::function<void()> close_;
    int step_ = 1;
    QString typed_;
    std::optional<QString> exportPath_;
    bool exporting_ = false;
    bool working_ = false;
    bool cancelling_ = false;  // "Cancel" pressed: closes even while the request runs
    bool closed_ = false;
    std::optional<QString> problem_;
    QStackedWidget* steps_;
    QLButton* cancel_;
    QLCapsuleButton* copy_;
    QLCapsuleButton* save_;
    QLCapsuleButton* confirm_;
    QLineEdit* name_;
    QLText* problemLine_;
};
