// The window's thread: it opens and closes the window when the machine sets a mode, shows the
// newest finished frame whenever one is there, and passes keys, mouse and controller on to the
// machine's input queue. Alt+Enter and F12 are the window's own and never reach the program.

#include "host/sdl_front_end.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "host/keymap.h"
#include "host/png.h"

namespace host {

namespace {

constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kExtendedPrefix = 0xE0;
// Set in the code of a released key: Esc goes down as 0x01 and up as 0x81.
constexpr uint8_t kBreakBit = 0x80;
// However the wake-ups go, the window looks at its requests this often.
constexpr int kEventWaitMs = 10;

// Reads the state of all buttons at once and reorders the bits, since SDL puts the middle button
// before the right one: left and right held are 5 in SDL's mask and 3 here.
uint16_t mouseButtons()
{
    const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    return static_cast<uint16_t>(((state & SDL_BUTTON_LMASK) != 0 ? 1 : 0) |
                                 ((state & SDL_BUTTON_RMASK) != 0 ? 2 : 0) |
                                 ((state & SDL_BUTTON_MMASK) != 0 ? 4 : 0));
}

}   // namespace

SdlFrontEnd::~SdlFrontEnd()
{
    closeWindow();
}

// Posts a request and blocks until serviceRequests has answered it on the thread in run(). A call
// from that thread would wait for itself. answered_ is cleared under the same lock that posts the
// request, so the answer to an earlier one is not taken for this one.
bool SdlFrontEnd::setWindow(bool open)
{
    std::unique_lock<std::mutex> lock(mutex_);
    want_ = open ? Want::Open : Want::Close;
    answered_ = false;
    lock.unlock();
    wake();
    lock.lock();
    // The answer may arrive between wake() and this lock; the predicate sees it then, and no
    // notification is missed.
    changed_.wait(lock, [this] { return answered_; });
    return answer_;
}

void SdlFrontEnd::frameReady()
{
    wake();
}

void SdlFrontEnd::machineFinished()
{
    {
        // The flag changes under the mutex because run() tests it under the same mutex before it
        // sleeps; otherwise the wake-up could fall between test and sleep and be lost.
        const std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    wake();
}

// Records the wish alone. SDL's mouse mode is changed by applyCapture, which the window's thread
// calls in its loop.
void SdlFrontEnd::captureMouse(bool on)
{
    captureWanted_.store(on);
    wake();
}

void SdlFrontEnd::applyCapture()
{
    const bool want = captureWanted_.load();
    if (window_.isOpen() && want != captureApplied_) {
        SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
        captureApplied_ = want;
    }
}

// Reaches run() in both of its waits: the condition variable while no window is open, an SDL event
// while one is. wakeEvent_ is 0 until the first window has opened, and no event is pushed before
// that.
void SdlFrontEnd::wake()
{
    changed_.notify_all();
    // SDL's queue takes events from any thread, and a pushed one ends the window's wait.
    if (const uint32_t type = wakeEvent_.load(); type != 0) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
}

void SdlFrontEnd::run()
{
    while (serviceRequests()) {
        if (!window_.isOpen()) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return finished_ || want_ != Want::Nothing; });
            continue;
        }
        SDL_Event e;
        // Waits for one event, then empties the queue before drawing, so a burst of mouse motion
        // costs one redraw and not one per event.
        if (SDL_WaitEventTimeout(&e, kEventWaitMs) != 0) {
            handle(e);
            while (SDL_PollEvent(&e) != 0) {
                handle(e);
            }
        }
        applyCapture();
        if (frames_.take(shown_, &shownFrame_)) {
            window_.show(shown_);
        }
        if (long frame = -1; frames_.takeShot(shot_, frame)) {
            screenshot(shot_, frame);
        }
    }
    closeWindow();
}

bool SdlFrontEnd::serviceRequests()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (want_ != Want::Nothing) {
        const Want want = want_;
        // The request is taken and cleared under the lock, so it is served once. The lock is then
        // released while SDL opens or closes the window, which leaves the mutex free for other
        // threads such as one in machineFinished().
        want_ = Want::Nothing;
        lock.unlock();
        bool ok = true;
        if (want == Want::Open) {
            ok = openWindow();
        } else {
            closeWindow();
        }
        lock.lock();
        answer_ = ok;
        answered_ = true;
        changed_.notify_all();
    }
    // Tested after a pending request has been answered, so a caller in setWindow is not left
    // waiting when the run ends.
    return !finished_;
}

bool SdlFrontEnd::openWindow()
{
    if (window_.isOpen()) {
        return true;
    }
    // Has to be set before SDL starts; it leaves SIGINT and SIGTERM to the process's own handling
    // instead of turning them into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string error;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
    } else if (window_.open(error)) {
        // Registered once and kept, so a window opened later uses the same event number.
        if (wakeEvent_.load() == 0) {
            wakeEvent_.store(SDL_RegisterEvents(1));
        }
        // Set to the opposite of the wish so that applyCapture finds a difference and sets the
        // mouse mode for the new window, whatever was applied to the last one.
        captureApplied_ = !captureWanted_.load();
        applyCapture();
        openController();
        return true;
    }
    std::fprintf(stderr, "velmora: no window: %s\n", error.c_str());
    return false;
}

void SdlFrontEnd::closeWindow()
{
    window_.close();
    if (controller_ != nullptr) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
}

void SdlFrontEnd::openController()
{
    for (int i = 0; i < SDL_NumJoysticks() && controller_ == nullptr; ++i) {
        if (SDL_IsGameController(i)) {
            controller_ = SDL_GameControllerOpen(i);
        }
    }
    // Sent even when no controller was found, so that the machine's side learns of its absence
    // too.
    InputEvent e;
    e.kind = InputEvent::Kind::Joystick;
    e.present = controller_ != nullptr;
    e.hostNs = steadyNs();
    input_.push(e);
}

void SdlFrontEnd::pushKey(uint8_t scanCode, uint64_t atNs)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.scanCode = scanCode;
    e.hostNs = atNs;
    input_.push(e);
}

void SdlFrontEnd::handle(const SDL_Event& e)
{
    const uint64_t now = steadyNs();
    switch (e.type) {
    case SDL_QUIT:
        // The program's own shut-down runs, as for Esc.
        closeRequested_.store(true);
        pushKey(kEsc, now);
        pushKey(kEsc | kBreakBit, now);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(e.key); break;
    case SDL_MOUSEMOTION: {
        InputEvent m;
        m.kind = InputEvent::Kind::MouseMotion;
        m.dx = e.motion.xrel;
        m.dy = e.motion.yrel;
        m.hostNs = now;
        input_.push(m);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        InputEvent b;
        b.kind = InputEvent::Kind::MouseButtons;
        // Carries the state of all the buttons, not the one that changed.
        b.buttons = mouseButtons();
        b.hostNs = now;
        input_.push(b);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            captureApplied_ = !captureWanted_.load();
            applyCapture();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
            captureApplied_ = false;
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (controller_ == nullptr) {
            openController();
        }
        break;
    case SDL_CONTROLLERAXISMOTION: stick(now); break;
    default: break;
    }
}

void SdlFrontEnd::key(const SDL_KeyboardEvent& e)
{
    const bool down = e.type == SDL_KEYDOWN;
    if (down && e.keysym.scancode == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT) != 0) {
        window_.toggleFullscreen();
        return;
    }
    // Press and release are both swallowed, and repeats of a held key take no further pictures.
    // Once a walk frame has been shown, the request goes through the input queue and the picture
    // comes back by way of takeShot in run(); before that, the picture on display is saved
    // directly.
    if (e.keysym.scancode == SDL_SCANCODE_F12) {
        if (down && e.repeat == 0) {
            if (shownFrame_ >= 0) {
                // In the walk the shown page may be redrawn while a frame runs (a window size
                // change blanks both pages): the machine takes the picture between two frames.
                InputEvent shot;
                shot.kind = InputEvent::Kind::Screenshot;
                shot.hostNs = steadyNs();
                input_.push(shot);
            } else {
                screenshot(shown_, -1);
            }
        }
        return;
    }
    // Counts first presses, not repeats, and does so before the lookup below, so keys without a
    // set-1 code count as well.
    if (down && e.repeat == 0) {
        keyPresses_.fetch_add(1);
    }
    const Set1Key k = set1FromUsb(e.keysym.scancode);
    if (k.code == 0) {
        return;
    }
    const uint64_t now = steadyNs();
    // Held keys repeat as makes, as the keyboard itself sends them.
    if (k.extended) {
        pushKey(kExtendedPrefix, now);
    }
    pushKey(down ? k.code : static_cast<uint8_t>(k.code | kBreakBit), now);
}

void SdlFrontEnd::screenshot(const platform::Picture& picture, long walkFrame)
{
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(name, sizeof name, "velmora-%Y%m%d-%H%M%S.png", std::localtime(&now));
    std::string error;
    if (!writePng(name, picture, error)) {
        std::fprintf(stderr, "velmora: %s: %s\n", name, error.c_str());
    } else if (walkFrame >= 0) {
        // The frame number finds the same picture in a replay of a recording of this walk.
        std::printf("velmora: %s shows frame %ld\n", name, walkFrame);
        // Output to a pipe or a file is buffered; the flush brings the line out while the program
        // is still running.
        std::fflush(stdout);
    }
}

void SdlFrontEnd::stick(uint64_t atNs)
{
    if (controller_ == nullptr) {
        return;
    }
    // SDL's axes run from -32768 to 32767. Dividing by 32767 makes full right exactly 1.0 but full
    // left slightly less than -1.0, hence the clamp on the negative side below.
    const double x = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0;
    const double y = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0;
    InputEvent e;
    e.kind = InputEvent::Kind::Joystick;
    e.present = true;
    e.x = x < -1.0 ? -1.0 : x;
    e.y = y < -1.0 ? -1.0 : y;
    e.hostNs = atNs;
    input_.push(e);
}

}   // namespace host
