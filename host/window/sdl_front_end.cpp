// The window's thread: it opens and closes the window when the machine sets a mode, shows the
// newest finished frame whenever one is there, and passes keys, mouse and controller on to the
// machine's input queue. Alt+Enter, F12 and Ctrl+F10 are the window's own and never reach the
// program.

#include "host/window/sdl_front_end.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/shared/data_folder.h"
#include "platform/scan_codes.h"
#include "png/png.h"
#include "support/output_file.h"

namespace host {

namespace {

using platform::scan::kBreakBit;
using platform::scan::kEsc;
// However the wake-ups go, the window looks at its requests this often.
constexpr int kEventWaitMs = 500;
constexpr int kMaxScreenshots = 9999;
constexpr const char* kTitle = "Velmora";
constexpr const char* kCapturedMark = " - Ctrl+F10 releases the mouse";

uint16_t mouseButtons()
{
    const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    return static_cast<uint16_t>(((state & SDL_BUTTON_LMASK) != 0 ? 1 : 0) |
                                 ((state & SDL_BUTTON_RMASK) != 0 ? 2 : 0) |
                                 ((state & SDL_BUTTON_MMASK) != 0 ? 4 : 0));
}

// SDL's button number as a bit of the mouse driver's button state (0 left, 1 right, 2 middle).
int mouseBit(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

}   // namespace

SdlFrontEnd::~SdlFrontEnd()
{
    closeWindow();
    if (controller_ != nullptr) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
}

bool SdlFrontEnd::start()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Controllers are found and plugged in and out through SDL's events, window or not.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        return false;
    }
    eventsUp_ = true;
    wakeEvent_.store(SDL_RegisterEvents(1));
    return openController();
}

bool SdlFrontEnd::setWindow(bool open)
{
    std::unique_lock<std::mutex> lock(mutex_);
    want_ = open ? Want::Open : Want::Close;
    answered_ = false;
    lock.unlock();
    wake();
    lock.lock();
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
        const std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    wake();
}

void SdlFrontEnd::setTitleNote(const std::string& note)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        titleNote_ = note;
    }
    titleChanged_.store(true);
    wake();
}

void SdlFrontEnd::setLevelTitle(const std::string& title)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        levelTitle_ = title;
    }
    titleChanged_.store(true);
    wake();
}

// "Velmora", the level's name when there is one, then the note of the moment or, with the mouse
// captured, how to free it.
void SdlFrontEnd::showTitle()
{
    std::string title = kTitle;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!levelTitle_.empty()) {
            title += " - " + levelTitle_;
        }
        if (!titleNote_.empty()) {
            title += " - " + titleNote_;
        } else if (captured_) {
            title += kCapturedMark;
        }
    }
    window_.setTitle(title.c_str());
}

void SdlFrontEnd::allowMouseCapture(bool on)
{
    captureAllowed_.store(on);
    wake();
}

// The machine left the graphics modes: a captured mouse goes free; it entered one: in full
// screen the mouse is the program's at once, in a window from the next click.
void SdlFrontEnd::applyCaptureAllowed()
{
    if (!window_.isOpen()) {
        return;
    }
    if (!captureAllowed_.load()) {
        if (captured_) {
            captureMouse(false);
        }
    } else if (!captured_ && window_.fullscreen() &&
               (SDL_GetWindowFlags(window_.handle()) & SDL_WINDOW_INPUT_FOCUS) != 0) {
        captureMouse(true);
    }
}

void SdlFrontEnd::wake()
{
    changed_.notify_all();
    // SDL's queue takes events from any thread, and a pushed one ends the window's wait.
    if (const uint32_t type = wakeEvent_.load(); type != 0 && type != static_cast<uint32_t>(-1)) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
}

void SdlFrontEnd::run()
{
    while (serviceRequests()) {
        if (!eventsUp_) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return finished_ || want_ != Want::Nothing; });
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, kEventWaitMs) != 0) {
            handle(e);
            while (SDL_PollEvent(&e) != 0) {
                handle(e);
            }
        }
        applyCaptureAllowed();
        if (titleChanged_.exchange(false)) {
            showTitle();
        }
        if (window_.isOpen() && frames_.take(shown_, &shownFrame_)) {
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
    return !finished_;
}

// A video driver that shows nothing counts as a display only when asked for by name.
bool SdlFrontEnd::hasDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") {
        return true;
    }
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked != nullptr && name == asked;
}

bool SdlFrontEnd::openWindow()
{
    if (window_.isOpen()) {
        return true;
    }
    std::string error;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
    } else if (!hasDisplay()) {
        // SDL falls back to drawing nowhere; a window nobody sees is no window.
        error = "there is no display to show it on (DISPLAY and WAYLAND_DISPLAY are not set); "
                "velmora-replay runs the program without one";
    } else if (window_.open(options_, error)) {
        if (!eventsUp_) {
            eventsUp_ = true;
            wakeEvent_.store(SDL_RegisterEvents(1));
        }
        // In full screen there is no desktop to click on: the mouse is the program's at once.
        captureMouse(window_.fullscreen());
        return true;
    }
    std::fprintf(stderr, "velmora: no window: %s\n", error.c_str());
    return false;
}

void SdlFrontEnd::closeWindow()
{
    if (window_.isOpen()) {
        captureMouse(false);
    }
    window_.close();
}

void SdlFrontEnd::captureMouse(bool on)
{
    if (on && (!options_.mouseGrab || !captureAllowed_.load())) {
        return;
    }
    captured_ = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    showTitle();
}

bool SdlFrontEnd::openController()
{
    for (int i = 0; i < SDL_NumJoysticks() && controller_ == nullptr; ++i) {
        if (SDL_IsGameController(i)) {
            controller_ = SDL_GameControllerOpen(i);
        }
    }
    return controller_ != nullptr;
}

void SdlFrontEnd::controllerRemoved(SDL_JoystickID id, uint64_t atNs)
{
    if (controller_ == nullptr || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) != id) {
        return;
    }
    SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    // The stick comes back to the middle, as one let go of does: the walk stops rather than
    // running on in the direction it was last held.
    InputEvent e;
    e.kind = InputEvent::Kind::Joystick;
    e.present = true;
    push(e, atNs);
    // Another controller may still be there.
    if (openController()) {
        stick(atNs);
    }
}

void SdlFrontEnd::push(InputEvent e, uint64_t atNs)
{
    e.hostNs = atNs;
    input_.push(e);
}

void SdlFrontEnd::pushKey(uint8_t scanCode, uint64_t atNs)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.scanCode = scanCode;
    push(e, atNs);
}

void SdlFrontEnd::pushButtons(uint16_t buttons, uint64_t atNs)
{
    InputEvent e;
    e.kind = InputEvent::Kind::MouseButtons;
    e.buttons = buttons;
    push(e, atNs);
}

void SdlFrontEnd::handle(const SDL_Event& e)
{
    const uint64_t now = steadyNs();
    // The mouse is the program's while captured, or always when it is never to be captured.
    const bool mouseToProgram = captured_ || !options_.mouseGrab;
    switch (e.type) {
    case SDL_QUIT:
        // The program's own shut-down runs, as for Esc.
        closeRequested_.store(true);
        pushKey(kEsc, now);
        pushKey(kEsc | kBreakBit, now);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(e.key); break;
    case SDL_MOUSEMOTION:
        if (mouseToProgram) {
            mouseMotion(e.motion, now);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!mouseToProgram) {
            // The click that captures the mouse is the window's, not the program's.
            captureMouse(true);
            break;
        }
        mouseButton(e.button, now);
        break;
    case SDL_MOUSEBUTTONUP:
        if (mouseToProgram) {
            mouseButton(e.button, now);
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            if (captured_) {
                captureMouse(false);
                // Buttons held as the focus went would otherwise stay down for the program.
                pushButtons(0, now);
                for (int bit = 0; bit < 3; ++bit) {
                    pressBound({HostInput::Kind::Mouse, bit}, false, now);
                }
            }
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && window_.fullscreen()) {
            captureMouse(true);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                   e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED) {
            window_.contentsLost();
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (controller_ == nullptr && openController()) {
            stick(now);
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED: controllerRemoved(e.cdevice.which, now); break;
    case SDL_CONTROLLERAXISMOTION: stick(now); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (controller_ != nullptr &&
            e.cbutton.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_))) {
            pressBound({HostInput::Kind::Pad, e.cbutton.button}, e.type == SDL_CONTROLLERBUTTONDOWN, now);
        }
        break;
    default: break;
    }
}

void SdlFrontEnd::mouseMotion(const SDL_MouseMotionEvent& m, uint64_t atNs)
{
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMotion;
    e.dx = mickeys(m.xrel, options_.mouseSensitivity, mouseRestX_);
    // Without mouse-walk the mouse only turns: its forward and back motion goes nowhere.
    e.dy = options_.mouseWalk ? mickeys(m.yrel, options_.mouseSensitivity, mouseRestY_) : 0;
    if (e.dx != 0 || e.dy != 0) {
        push(e, atNs);
    }
}

namespace {

// The modifiers of the window's own keys, which the machine's keyboard also has.
bool isHeldBackModifier(SDL_Scancode code)
{
    return code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_LCTRL;
}

}   // namespace

void SdlFrontEnd::key(const SDL_KeyboardEvent& e)
{
    const bool down = e.type == SDL_KEYDOWN;
    const SDL_Scancode code = e.keysym.scancode;
    // The window's own keys act once per press: a held key's repeats do nothing. Their releases
    // are the window's too, whatever the modifiers are by then, and so are the presses and
    // releases of the modifiers that went with them: the machine sees none of it.
    const bool ownKey = code == SDL_SCANCODE_F12 ||
                        (code == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT) != 0) ||
                        (code == SDL_SCANCODE_F10 && (e.keysym.mod & KMOD_CTRL) != 0);
    if (down && ownKey) {
        ownKeysDown_.insert(code);
        if (code != SDL_SCANCODE_F12) {
            for (HeldModifier& m : heldModifiers_) {
                m.used = true;
            }
        }
    }
    if (ownKeysDown_.count(code) != 0) {
        if (!down) {
            ownKeysDown_.erase(code);
        } else if (e.repeat == 0) {
            ownKeyPressed(code);
        }
        return;
    }
    // Alt and Ctrl wait for the key they go with: before any other key they reach the machine,
    // with one of the window's keys they never do.
    if (isHeldBackModifier(code)) {
        auto held = std::find_if(heldModifiers_.begin(), heldModifiers_.end(),
                                 [&](const HeldModifier& m) { return m.code == code; });
        if (down) {
            if (held == heldModifiers_.end()) {
                heldModifiers_.push_back({code, false});
                if (e.repeat == 0) {
                    keyPresses_.fetch_add(1);
                }
            }
            return;
        }
        if (held != heldModifiers_.end()) {
            const bool used = held->used;
            heldModifiers_.erase(held);
            if (used) {
                return;
            }
            sendKey(code, true);   // pressed and let go alone: late, but whole
        }
        sendKey(code, false);
        return;
    }
    flushHeldModifiers();
    if (down && e.repeat == 0) {
        keyPresses_.fetch_add(1);
    }
    sendKey(code, down);
}

void SdlFrontEnd::flushHeldModifiers()
{
    for (const HeldModifier& m : heldModifiers_) {
        if (!m.used) {
            sendKey(m.code, true);
        }
    }
    // A modifier sent is the machine's now; one used by the window stays the window's.
    heldModifiers_.erase(std::remove_if(heldModifiers_.begin(), heldModifiers_.end(),
                                        [](const HeldModifier& m) { return !m.used; }),
                         heldModifiers_.end());
}

void SdlFrontEnd::ownKeyPressed(SDL_Scancode code)
{
    if (code == SDL_SCANCODE_RETURN) {
        window_.setFullscreen(!window_.fullscreen());
        if (window_.fullscreen()) {
            captureMouse(true);
        }
    } else if (code == SDL_SCANCODE_F12) {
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
    } else if (code == SDL_SCANCODE_F10) {
        captureMouse(false);
    }
}

void SdlFrontEnd::sendKey(SDL_Scancode code, bool down)
{
    // Held keys repeat as makes, as the keyboard itself sends them.
    pressBound({HostInput::Kind::Key, static_cast<int>(code)}, down, steadyNs());
}

bool SdlFrontEnd::pressBound(const HostInput& input, bool down, uint64_t atNs)
{
    std::vector<uint8_t> bytes;
    if (!keys_.press(input, down, bytes)) {
        return false;
    }
    for (const uint8_t b : bytes) {
        pushKey(b, atNs);
    }
    return true;
}

uint16_t SdlFrontEnd::unboundMouseButtons() const
{
    uint16_t buttons = mouseButtons();
    for (int bit = 0; bit < 3; ++bit) {
        if (keys_.bound({HostInput::Kind::Mouse, bit})) {
            buttons = static_cast<uint16_t>(buttons & ~(1u << bit));
        }
    }
    return buttons;
}

void SdlFrontEnd::mouseButton(const SDL_MouseButtonEvent& e, uint64_t atNs)
{
    const int bit = mouseBit(e.button);
    // A bound button presses its keys and is no mouse button for the program.
    if (bit >= 0 && pressBound({HostInput::Kind::Mouse, bit}, e.type == SDL_MOUSEBUTTONDOWN, atNs)) {
        return;
    }
    pushButtons(unboundMouseButtons(), atNs);
}

void SdlFrontEnd::screenshot(const platform::Picture& picture, long walkFrame)
{
    if (picture.width <= 0 || picture.height <= 0) {
        std::fprintf(stderr, "velmora: no picture on display to save\n");
        return;
    }
    // The folder is made with the first screenshot, not before: a run without one leaves none.
    const std::string folder = options_.shotsPath.value_or("");
    if (folder.empty()) {
        std::fprintf(stderr, "velmora: neither XDG_PICTURES_DIR nor HOME names a folder for screenshots "
                             "(--shots DIR names one); no screenshot saved\n");
        return;
    }
    std::string error;
    if (!makeFolder(folder, error)) {
        std::fprintf(stderr, "velmora: %s; no screenshot saved\n", error.c_str());
        return;
    }
    std::vector<uint8_t> bytes;
    if (!png::encodePng(picture, bytes, error)) {
        std::fprintf(stderr, "velmora: the screenshot: %s\n", error.c_str());
        return;
    }
    // The next free name, taken only where nothing has it when the written file gets its name: a
    // screenshot never replaces anything, not even a file that another program writes meanwhile.
    for (int n = 1; n <= kMaxScreenshots; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "velmora-%04d.png", n);
        const std::string path = folder + "/" + name;
        struct stat status { };
        if (::lstat(path.c_str(), &status) == 0) {
            continue;
        }
        OutputFile file;
        if (!file.open(path, error)) {
            std::fprintf(stderr, "velmora: %s: %s\n", path.c_str(), error.c_str());
            return;
        }
        file.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        if (!file.commit(OutputFile::Replace::No, error)) {
            if (file.errorNumber() == EEXIST) {
                continue;
            }
            std::fprintf(stderr, "velmora: %s: %s\n", path.c_str(), error.c_str());
            return;
        }
        if (walkFrame >= 0) {
            // The frame number finds the same picture in a replay of a recording of this walk.
            std::printf("velmora: %s shows frame %ld\n", path.c_str(), walkFrame);
            std::fflush(stdout);
        } else {
            // On the error stream with the window's other notes: standard output is the program's.
            std::fprintf(stderr, "velmora: screenshot saved as %s\n", path.c_str());
        }
        return;
    }
    std::fprintf(stderr,
                 "velmora: %s/velmora-0001.png to velmora-%04d.png are all taken; no screenshot saved\n",
                 folder.c_str(), kMaxScreenshots);
}

void SdlFrontEnd::stick(uint64_t atNs)
{
    if (controller_ == nullptr) {
        return;
    }
    const double x = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0;
    const double y = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0;
    InputEvent e;
    e.kind = InputEvent::Kind::Joystick;
    e.present = true;
    e.x = x < -1.0 ? -1.0 : x;
    e.y = y < -1.0 ? -1.0 : y;
    push(e, atNs);
}

}   // namespace host
