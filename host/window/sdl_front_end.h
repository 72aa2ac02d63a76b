#pragma once
// The window's side of the program: SDL's events, the window and the game controller, all on the
// process's main thread. The machine runs on a thread of its own; the two meet only in the latest
// finished frame, the input queue and the window requests below.

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/shared/bindings.h"
#include "host/window/input_queue.h"
#include "host/window/latest_frame.h"
#include "host/window/options.h"
#include "host/window/sdl_window.h"

namespace host {

class SdlFrontEnd {
public:
    SdlFrontEnd(const Options& options, InputQueue& input, LatestFrame& frames)
        : options_(options),
          input_(input),
          frames_(frames),
          keys_(bindingsInForce(options.keys, options.bindings)),
          levelTitle_(options.levelTitle)
    { }
    ~SdlFrontEnd();
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    // Before the machine starts: SDL's events and the game controller, so that the program's
    // probe of the game port at start-up finds a controller that is plugged in. True when one is.
    bool start();

    // ---- called from the machine's thread ----
    // Opens or closes the window and waits until that is done; false when no window could open.
    bool setWindow(bool open);
    // A new frame is in the hand-over.
    void frameReady();
    // The program has ended.
    void machineFinished();
    // Words after the program's name in the window's title (the video's progress); empty for
    // none.
    void setTitleNote(const std::string& note);
    // Whether the mouse may be captured: in the graphics modes, where it walks; on the text
    // screen it stays free, for the window's own buttons.
    void allowMouseCapture(bool on);
    // The level's name for the title, after the world was loaded again.
    void setLevelTitle(const std::string& title);
    // Keys pressed in the window (not its own Alt+Enter, F12 and Ctrl+F10) since it opened, and
    // whether it was asked to close.
    uint32_t keyPresses() const { return keyPresses_.load(); }
    bool closeRequested() const { return closeRequested_.load(); }

    // ---- the main thread ----
    // Runs the window until the machine has finished.
    void run();

private:
    enum class Want : uint8_t { Nothing, Open, Close };

    void wake();
    bool serviceRequests();   // false once the machine has finished
    bool openWindow();
    static bool hasDisplay();
    void closeWindow();
    void handle(const SDL_Event& e);
    void key(const SDL_KeyboardEvent& e);
    void ownKeyPressed(SDL_Scancode code);
    void sendKey(SDL_Scancode code, bool down);
    void flushHeldModifiers();
    void mouseMotion(const SDL_MouseMotionEvent& e, uint64_t atNs);
    void captureMouse(bool on);
    void applyCaptureAllowed();
    void showTitle();
    // Saves picture as the next screenshot; walkFrame >= 0 is its frame of the walk.
    void screenshot(const platform::Picture& picture, long walkFrame);
    void push(InputEvent e, uint64_t atNs);
    void pushKey(uint8_t scanCode, uint64_t atNs);
    void pushButtons(uint16_t buttons, uint64_t atNs);
    // A host input through the bindings: its PC keys' bytes to the machine; false when it
    // sends no key.
    bool pressBound(const HostInput& input, bool down, uint64_t atNs);
    void mouseButton(const SDL_MouseButtonEvent& e, uint64_t atNs);
    // The buttons held that are the program's mouse buttons, not bound to keys.
    uint16_t unboundMouseButtons() const;
    bool openController();
    void controllerRemoved(SDL_JoystickID id, uint64_t atNs);
    void stick(uint64_t atNs);

    const Options& options_;
    InputQueue& input_;
    LatestFrame& frames_;
    SdlWindow window_;
    SDL_GameController* controller_ = nullptr;
    KeyTranslator keys_;
    platform::Picture shown_;   // the picture on display, for screenshots
    long shownFrame_ = -1;      // its frame of the walk, or -1
    platform::Picture shot_;    // a screenshot the machine took
    bool eventsUp_ = false;
    bool captured_ = false;
    // Alt or Ctrl pressed and not yet given to the machine; used: by one of the window's keys.
    struct HeldModifier {
        SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
        bool used = false;
    };
    std::vector<HeldModifier> heldModifiers_;
    std::set<SDL_Scancode> ownKeysDown_;   // the window's own keys, down
    double mouseRestX_ = 0.0;              // the fractions of a mickey that sensitivity leaves over
    double mouseRestY_ = 0.0;

    std::mutex mutex_;
    std::condition_variable changed_;
    Want want_ = Want::Nothing;
    bool answered_ = false;
    bool answer_ = false;
    bool finished_ = false;
    std::string titleNote_;                // under mutex_
    std::atomic<uint32_t> wakeEvent_{0};   // SDL's event number for a wake-up, 0 before events are up
    std::atomic<bool> captureAllowed_{false};
    std::atomic<uint32_t> keyPresses_{0};
    std::atomic<bool> closeRequested_{false};
    std::string levelTitle_;   // under mutex_
    std::atomic<bool> titleChanged_{false};
};

}   // namespace host
