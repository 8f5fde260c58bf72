#pragma once

#include "Quorlith/FirstRun/FirstRunPieces.h"
#include "Quorlith/FirstRun/FirstRunView.h"
#include "Quorlith/Wire/BusinessSources.h"

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <optional>
#include <qcoro/qcorotask.h>

class KeyedRows;
class QFileDialog;
class QLButton;
class QMenu;
class QLText;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QVBoxLayout;

// The second screen, "Show me your business.": one link (or several), a photo, a file, or instead one
// sentence. Files and web addresses can be dropped on it, a link pasted. Everything lives in the store.
//
// Files are judged before they are read: the type from the name and the size from the file system,
// so a file over the limit is refused with nothing read; accepted files are read off the GUI thread.
// Ctrl+V outside a text field replaces the link with a web address on the clipboard; inside a field
// it pastes as usual.
class ShowScreen final : public FirstRunScreen {
    Q_OBJECT
public:
    explicit ShowScreen(FirstRunScreenNeeds needs, QWidget* parent = nullptr);
    ~ShowScreen() override;

    [[nodiscard]] QWidget* faceAnchor() const override { return page_->faceAnchor(); }
    [[nodiscard]] QAbstractButton* primaryButton() const override;
    [[nodiscard]] QLineEdit* linkField() const { return link_; }
    [[nodiscard]] QPlainTextEdit* sentenceField() const { return sentence_; }
    [[nodiscard]] QAbstractButton* pasteButton() const { return paste_; }
    // The "Add a photo" choice while it is open, and the picker it opened.
    [[nodiscard]] QMenu* photoMenu() const;
    [[nodiscard]] QFileDialog* photoPicker() const;

    // The hidden Ctrl+V: a web address on the clipboard (its URLs first, then its text) replaces the
    // link and leaves sentence mode; anything else changes nothing.
    void pasteLink();
    // The "Paste" button: the clipboard's text, trimmed, untested.
    void pasteButtonPressed();
    // Adds files from disk in order (photo: the dialog's images count as photos). The last event wins
    // the note.
    QCoro::Task<> addPaths(QStringList paths);
    // Handles a drop; true when at least one item was taken.
    bool acceptDrop(const QMimeData& data);

    // The type of a file from its name ("application/octet-stream" when its extension names none).
    [[nodiscard]] static QString typeOf(const QString& path);
    // Why a file of this type and size is refused beside the files held, before anything is read.
    [[nodiscard]] static std::optional<QString> refusal(const QString& type, qint64 size, const QList<BusinessSources::File>& held);
    static constexpr int sentenceLimit = 300;
    // The curves of the list of what was added (the list-insert spring) and of a change of mode (the
    // 0.25 s spring); each the 0.18 s ease-in-out under reduced motion.
    [[nodiscard]] static QLMotion::Animation listMotion();
    [[nodiscard]] static QLMotion::Animation modeMotion();
    [[nodiscard]] KeyedRows* addedRows() const { return addedRows_; }
    [[nodiscard]] QWidget* modeArea() const { return modeArea_; }
    // Where the face looks while the person types: towards the field, which stands on its trailing
    // side (a gaze target followed every frame; none while no field has the keyboard).
    static constexpr QPointF typingGaze{0.8, 0};
    static inline const QString hintText = QStringLiteral(
        "That does not look like a link. Try sunnybakery.com or instagram.com/sunnybakery.");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void sync();
    void renderAdded();
    void useDroppedLink(const QString& link);
    void choosePhoto();
    void openPhotoPicker();
    void chooseFile();
    void followTyping(bool typing);

    FirstRunScreenNeeds needs_;
    FirstRunPage* page_;
    QWidget* modeArea_;
    QWidget* linkRow_;
    QLineEdit* link_;
    QAbstractButton* paste_;
    QPlainTextEdit* sentence_;
    QLText* hint_;
    QWidget* added_;
    KeyedRows* addedRows_;
    QSet<QString> shownKeys_;
    bool addedShown_ = false;
    QLText* note_;
    QLButton* tell_;
    QLButton* go_;
    QAbstractButton* photoRow_ = nullptr;
    QPointer<QMenu> photoMenu_;
    QPointer<QFileDialog> photoPicker_;
    bool clipHasLink_ = false;
};
