#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class AppModel;
class Dictation;
class QLabel;
class QAbstractButton;
class UiKit;
class VoiceRing;

// Voice mode: speak a whole message. The main bot's face, the words as they are heard and up to three
// round buttons: Close, the main button (Send, or Talk) and Keep talking. Listening starts when the
// sheet opens. Sending hands the trimmed words to `send` (the composer's own send) and closes.
//
//   listening, nothing heard   "Listening"     Send: stops only
//   listening, words           the words       Send: sends
//   idle, no words             "Click to talk"   Talk: starts listening
//   idle, words                the words       Send: sends; Keep talking resumes after the words
class VoiceModeSheet final : public QDialog {
    Q_OBJECT
public:
    // `dictation`: the sheet's own recogniser, made new for each opening.
    VoiceModeSheet(UiKit& kit, AppModel& model, std::unique_ptr<Dictation> dictation, std::function<void(QString)> send,
                   QWidget* parent = nullptr);
    ~VoiceModeSheet() override;

    [[nodiscard]] const QString& words() const { return words_; }
    [[nodiscard]] bool hasWords() const;
    [[nodiscard]] Dictation& dictation() const { return *dictation_; }
    [[nodiscard]] VoiceRing* ring() const { return ring_; }
    [[nodiscard]] QString shownWords() const;
    // The main button's label now: "Send" or "Talk".
    [[nodiscard]] QString mainLabel() const;

    // The three buttons' actions.
    void pressClose();
    void pressMain();
    void pressKeepTalking();

    static inline const QString listeningText = QStringLiteral("Listening");
    static inline const QString tapToTalk = QStringLiteral("Click to talk");

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listen();
    void sync();

    UiKit& kit_;
    AppModel& model_;
    std::unique_ptr<Dictation> dictation_;
    std::function<void(QString)> send_;
    QString words_;
    bool started_ = false;
    VoiceRing* ring_ = nullptr;
    QLabel* wordsLine_ = nullptr;
    QLabel* problemLine_ = nullptr;
    QAbstractButton* main_ = nullptr;
    QAbstractButton* keepTalking_ = nullptr;
};
