#pragma once

#include "Quorlith/Design/Motion.h"

#include <QPointer>
#include <QRectF>
#include <optional>
#include <QWidget>
#include <functional>

class BotView;
class BusinessStore;
class FirstRunFaceLook;
class FirstRunStore;
class ModelStore;
class QNetworkAccessManager;
class Navigator;
class QAbstractButton;
class QLSpinner;
class QLabel;
class QVariantAnimation;
class UiKit;

// What the root gives the screen it shows.
struct FirstRunScreenNeeds {
    UiKit& kit;
    FirstRunStore& store;
    BotView& face;                    // the one face, laid over the screen's anchor by the root
    FirstRunFaceLook& faceLook;       // the face's entrance (birth)
    BusinessStore* business = nullptr; // the business name's save (signed in)
    QNetworkAccessManager* network = nullptr;  // found rows' logos
    std::function<void()> advance;     // birth: on to show
    std::function<void()> go;          // show and work: start the read
    std::function<void()> goHome;
    std::function<void()> showAddAI;
    std::function<void()> saveBot;
};

struct FirstRunViewNeeds {
    UiKit& kit;
    FirstRunStore& store;
    Navigator* navigator = nullptr;     // presents the add-your-AI sheet (signed in)
    ModelStore* models = nullptr;       // asked whether an AI is connected (signed in)
    BusinessStore* business = nullptr;
    QNetworkAccessManager* network = nullptr;
    std::function<void()> onLeave;      // after the run closed ("Later", go home)
    std::function<void()> onSaveBot;    // after the answers were kept for sign-up
    std::function<void()> onSignIn;     // none: no "Sign in" button
    std::function<bool()> signInBusy;   // asked at every header refresh
    // Why the last sign-in did not finish (none: nothing to say), beside "Sign in"; asked at every
    // header refresh.
    std::function<std::optional<QString>()> signInMessage;
};

// The window-filling view of the first run: the page colour, a header ("Sign in" on the signed-out
// birth screen, Back past the birth screen, "Later" always; Escape is "Later") and the screen the
// store names. Return presses the screen's primary button while it is enabled. One bot face is laid
// over the screens' anchors and glides between them (in place at once under reduce motion).
class FirstRunView final : public QWidget {
    Q_OBJECT
public:
    explicit FirstRunView(FirstRunViewNeeds needs, QWidget* parent = nullptr);
    ~FirstRunView() override;

    [[nodiscard]] QWidget* screen() const { return screen_; }
    [[nodiscard]] BotView* face() const { return face_; }
    [[nodiscard]] FirstRunFaceLook* faceLook() const { return faceLook_; }
    // The face's glide to a new screen while it runs (its values are the face's frames).
    [[nodiscard]] QVariantAnimation* glide() const;
    // The glide's curve: the advance spring forward, the back spring backward (0.18 s eased under the
    // reduce-motion launch argument; none at all under the desktop's setting).
    [[nodiscard]] static QLMotion::Animation glideCurve(bool forward);
    // How the screens fade on a change from one screen to another: the advance spring from birth to
    // show, the back spring on the way back, none (at once) otherwise.
    [[nodiscard]] static std::optional<QLMotion::Animation> screenFade(int from, int to);
    [[nodiscard]] QAbstractButton* signInButton() const { return signIn_; }
    [[nodiscard]] QAbstractButton* backButton() const { return back_; }
    [[nodiscard]] QAbstractButton* laterButton() const { return later_; }
    // The current screen's primary button (none when it shows none).
    [[nodiscard]] QAbstractButton* primaryButton() const;

    void later();
    void goBack();
    // Refreshes the header (the sign-in flow's busy state changed).
    void refreshHeader();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void buildScreen();
    void placeFace(bool glide);
    void go();
    void showAddAI();

    FirstRunViewNeeds needs_;
    int screenShown_ = -1;
    int glideFrom_ = -1;
    QWidget* header_ = nullptr;
    QAbstractButton* signIn_ = nullptr;
    QLSpinner* signInSpinner_ = nullptr;
    QLabel* signInMessage_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* later_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* screen_ = nullptr;
    QPointer<QWidget> anchor_;
    BotView* face_ = nullptr;
    FirstRunFaceLook* faceLook_ = nullptr;
    QPointer<QVariantAnimation> glide_;
    std::optional<QRectF> glideStart_;  // where the face leaves from, until its glide starts
};
