/*
 * Keeps one engine view and one controller per sandbox home, and connects the game's notifications
 * to the controller's delegate. hostEngine() makes the view on the first call, configures the
 * shared director, texture and file settings around it, pushes the menu scene and leaves the
 * engine stopped; engineView() only reads the slot. The controller's constructor subscribes to the
 * game-over and quit notifications and forwards each one to whatever delegate is set when it
 * arrives.
 */
#include "Game/GameController.h"

#include <QPointer>

#include "Game/GameMenuScene.h"
#include "Lottery/GameResult.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/GLView.h"
#include "Platform/Engine2D/Texture.h"
#include "Platform/Ui/Window.h"
#include "Service/SandboxScoped.h"

namespace {

// The engine's view. It belongs to whichever view shows it; a host takes it out before going away,
// and a view no one shows is deleted when the slot is made anew for another home.
struct EngineSlot {
    // QPointer turns null when the view is destroyed elsewhere, so hostEngine() then builds a new
    // view instead of returning a dangling pointer.
    QPointer<engine2d::GLView> view;
    ~EngineSlot() {
        if (view && !view->superview()) delete view.data();
    }
};

EngineSlot& slot() {
    static auto* holder = new SandboxScoped<EngineSlot>;  // never torn down at exit
    return holder->get([] { return std::make_shared<EngineSlot>(); });
}

}  // namespace

GameController& GameController::sharedGame() {
    static auto* holder = new SandboxScoped<GameController>;  // never torn down at exit
    return holder->get([] { return std::make_shared<GameController>(); });
}

GameController::GameController() {
    auto& center = platform::NotificationCenter::defaultCenter();
    gameOverObserver_ = center.addObserver(QString::fromLatin1(LotteryCenter::kGameOverNotification),
                                           [this](const platform::Notification& n) {
                                               // objectAs yields null when the payload is not a
                                               // shared GameResult, and the delegate is then told
                                               // with a null result.
                                               const auto* result = n.objectAs<std::shared_ptr<GameResult>>();
                                               // When delegate() gives null, the notification is
                                               // dropped.
                                               if (auto* d = delegate())
                                                   d->didCompletionGame(result ? *result : nullptr);
                                           });
    gameQuitObserver_ = center.addObserver(QString::fromLatin1(GameMenuScene::kGameQuitNotification),
                                           [this](const platform::Notification&) {
                                               if (auto* d = delegate()) d->willQuitGame();
                                           });
}

GameController::~GameController() = default;

engine2d::GLView* GameController::engineView() {
    return slot().view.data();
}

engine2d::GLView* GameController::hostEngine() {
    EngineSlot& s = slot();
    // A live view ends the call here, so the setup below runs once per view.
    if (s.view) return s.view.data();

    const QSizeF screen = ui::Window::mainScreenSize();
    // The view covers the whole main screen with 16-bit RGB565 colour.
    auto* view = new engine2d::GLView(QRectF(QPointF(0, 0), screen), engine2d::GLView::PixelFormat::RGB565, 0,
                                      false, nullptr, false, 0);
    view->setMultipleTouchEnabled(true);
    s.view = view;

    engine2d::Director& director = engine2d::Director::sharedDirector();
    director.setWantsFullScreenLayout(true);
    director.setDisplayStats(true);
    director.setAnimationInterval(1.0 / 60);
    director.setView(view);
    director.setProjection(engine2d::Director::Projection::TwoD);
    director.enableRetinaDisplay(true);

    engine2d::Texture2D::setDefaultAlphaPixelFormat(engine2d::Texture2D::PixelFormat::RGBA8888);
    engine2d::Texture2D::setPVRImagesHavePremultipliedAlpha(true);

    engine2d::FileUtils& files = engine2d::FileUtils::sharedFileUtils();
    files.setEnableFallbackSuffixes(false);
    files.setiPhoneRetinaDisplaySuffix(QStringLiteral("-hd"));
    files.setiPadSuffix(QStringLiteral("-ipad"));
    files.setiPadRetinaDisplaySuffix(QStringLiteral("-ipadhd"));

    director.pushScene(GameMenuScene::scene());
    // Nothing runs until a game starts.
    director.stopAnimation();
    director.pause();
    return view;
}
