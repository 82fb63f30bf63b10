#pragma once

#include <memory>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/WeakDelegate.h"

class GameResult;

namespace engine2d {
class GLView;
}

// Told how a game hosted by the GameController ended.
class GameControllerDelegate : public ui::DelegateTarget {
public:
    virtual void didCompletionGame(const std::shared_ptr<GameResult>& result) { (void)result; }
    virtual void willQuitGame() {}
};

// Hosts the engine for the snake game. hostEngine() makes the engine's view once (per sandbox home;
// a fresh home is a fresh process for the tests) and sets the director up with it: full-screen layout,
// frame statistics, 60 frames a second, 2D projection, retina pictures, RGBA8888 textures, PVR pictures
// with premultiplied alpha, the picture-file suffixes without fallbacks; then it pushes the game scene
// and leaves the engine stopped and paused until a game starts. The single GameController also passes the
// end of a game on to its delegate.
class GameController {
public:
    static GameController& sharedGame();

    // The engine's view, made and set up on the first call; later calls give the same view.
    static engine2d::GLView* hostEngine();
    // The view once hostEngine() made it (absent before, and after it was destroyed).
    static engine2d::GLView* engineView();

    GameControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(GameControllerDelegate* delegate) { delegate_ = delegate; }

    GameController();
    ~GameController();
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

private:
    ui::WeakDelegate<GameControllerDelegate> delegate_;
    platform::NotificationObserver gameOverObserver_;
    platform::NotificationObserver gameQuitObserver_;
};
