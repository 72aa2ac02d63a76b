// velmora: the program in a window. The emulated PC's picture is shown at every vertical
// retrace, scaled to a 4:3 area as a monitor shows every one of these modes; keys become set-1
// scan codes, mouse motion becomes mickeys and the first game controller drives the game port.

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "app/velmora.h"
#include "host/keymap.h"
#include "host/options.h"
#include "host/png.h"
#include "host/stop_signal.h"
#include "platform/machine.h"

namespace {

constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kExtendedPrefix = 0xE0;

uint64_t steadyNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

class SdlHost : public platform::Host {
public:
    ~SdlHost() override { closeWindow(); }

    void attach(platform::Machine& machine) { machine_ = &machine; }

    uint64_t nowNs() override { return steadyNs(); }

    // The processor waits: sleep in short steps and keep the window alive meanwhile.
    void idleUntilNs(uint64_t t) override
    {
        for (;;) {
            pumpEvents();
            const uint64_t now = steadyNs();
            if (now >= t) {
                return;
            }
            const uint64_t step = std::min<uint64_t>(t - now, 2'000'000);
            std::this_thread::sleep_for(std::chrono::nanoseconds(step));
        }
    }

    void verticalRetrace(const platform::Machine& machine) override
    {
        if (window_ == nullptr) {
            return;
        }
        machine.scanOut(picture_);
        present();
    }

    void videoModeSet(const platform::Machine&, bool graphics) override
    {
        if (graphics) {
            openWindow();
        } else {
            closeWindow();
        }
    }

    void frameTimerStart() override
    {
        if (!inFrameLoop_) {
            host::catchStopSignals();
            inFrameLoop_ = true;
        }
        pumpEvents();
        platform::Host::frameTimerStart();
    }

private:
    void openWindow()
    {
        if (window_ != nullptr) {
            return;
        }
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
            noWindow();
        }
        window_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                   SDL_WINDOW_RESIZABLE);
        if (window_ == nullptr) {
            noWindow();
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ == nullptr) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_SetRelativeMouseMode(SDL_TRUE);
        openController();
    }

    // Without a window nobody could see the walk or end it: the run ends through the program's
    // own way out.
    [[noreturn]] static void noWindow()
    {
        std::fprintf(stderr, "velmora: no window: %s\n", SDL_GetError());
        throw platform::ProgramExit{1};
    }

    void closeWindow()
    {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (controller_ != nullptr) {
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
        }
    }

    void openController()
    {
        for (int i = 0; i < SDL_NumJoysticks() && controller_ == nullptr; ++i) {
            if (SDL_IsGameController(i)) {
                controller_ = SDL_GameControllerOpen(i);
            }
        }
        machine_->setJoystick(controller_ != nullptr);
    }

    void present()
    {
        if (renderer_ == nullptr || picture_.width <= 0 || picture_.height <= 0) {
            return;
        }
        if (texture_ == nullptr || textureWidth_ != picture_.width || textureHeight_ != picture_.height) {
            if (texture_ != nullptr) {
                SDL_DestroyTexture(texture_);
            }
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         picture_.width, picture_.height);
            textureWidth_ = picture_.width;
            textureHeight_ = picture_.height;
        }
        SDL_UpdateTexture(texture_, nullptr, picture_.rgb.data(), picture_.width * 4);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        // A monitor shows every mode on the same 4:3 glass.
        SDL_Rect area{0, 0, w, w * 3 / 4};
        if (area.h > h) {
            area.h = h;
            area.w = h * 4 / 3;
        }
        area.x = (w - area.w) / 2;
        area.y = (h - area.h) / 2;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &area);
        SDL_RenderPresent(renderer_);
    }

    void key(const SDL_KeyboardEvent& e)
    {
        const bool down = e.type == SDL_KEYDOWN;
        if (down && e.keysym.scancode == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT) != 0) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        if (e.keysym.scancode == SDL_SCANCODE_F12) {
            if (down && e.repeat == 0) {
                screenshot();
            }
            return;
        }
        const host::Set1Key k = host::set1FromUsb(e.keysym.scancode);
        if (k.code == 0) {
            return;
        }
        // Held keys repeat as makes, as the keyboard itself sends them.
        if (k.extended) {
            machine_->keyboardInput(kExtendedPrefix);
        }
        machine_->keyboardInput(down ? k.code : static_cast<uint8_t>(k.code | 0x80));
    }

    void screenshot()
    {
        char name[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(name, sizeof name, "velmora-%Y%m%d-%H%M%S.png", std::localtime(&now));
        std::string error;
        if (!host::writePng(name, picture_, error)) {
            std::fprintf(stderr, "velmora: %s: %s\n", name, error.c_str());
        }
    }

    void requestQuit()
    {
        // The program's own shut-down runs, as for Esc.
        machine_->keyboardInput(kEsc);
        machine_->keyboardInput(kEsc | 0x80);
    }

    void pumpEvents()
    {
        if (host::takeStopSignal() != 0) {
            requestQuit();
        }
        if (window_ == nullptr) {
            return;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            switch (e.type) {
            case SDL_QUIT: requestQuit(); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: key(e.key); break;
            case SDL_MOUSEMOTION: machine_->mouseMotion(e.motion.xrel, e.motion.yrel); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: machine_->setMouseButtons(mouseButtons()); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    SDL_SetRelativeMouseMode(SDL_TRUE);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    SDL_SetRelativeMouseMode(SDL_FALSE);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (controller_ == nullptr) {
                    openController();
                }
                break;
            case SDL_CONTROLLERAXISMOTION: stick(); break;
            default: break;
            }
        }
    }

    static uint16_t mouseButtons()
    {
        const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
        return static_cast<uint16_t>(((state & SDL_BUTTON_LMASK) != 0 ? 1 : 0) |
                                     ((state & SDL_BUTTON_RMASK) != 0 ? 2 : 0) |
                                     ((state & SDL_BUTTON_MMASK) != 0 ? 4 : 0));
    }

    void stick()
    {
        if (controller_ == nullptr) {
            return;
        }
        const double x = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0;
        const double y = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0;
        machine_->setJoystick(true, x < -1.0 ? -1.0 : x, y < -1.0 ? -1.0 : y);
    }

    platform::Machine* machine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_GameController* controller_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    bool inFrameLoop_ = false;
    platform::Picture picture_;
};

}   // namespace

int main(int argc, char** argv)
{
    host::Options options;
    const host::ParseResult parsed =
        host::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    switch (parsed.action) {
    case host::Action::Help: std::fputs(host::helpText().c_str(), stdout); return 0;
    case host::Action::Version: std::fputs(host::versionLine().c_str(), stdout); return 0;
    case host::Action::Error:
        std::fprintf(stderr, "velmora: %s\n%s", parsed.message.c_str(), host::usageLine().c_str());
        return 2;
    case host::Action::Run: break;
    }

    // The program reads its mode from its own command line, as it did on DOS.
    std::string programName = "velmora";
    std::vector<char*> programArgs{programName.data()};
    if (options.mode.has_value()) {
        programArgs.push_back(options.mode->data());
    }
    programArgs.push_back(nullptr);

    int status = 0;
    {
        SdlHost sdl;
        platform::Machine machine(sdl);
        sdl.attach(machine);
        machine.setMousePresent(true);
        machine.setJoystick(false);
        status = runVelmora(static_cast<int>(programArgs.size()) - 1, programArgs.data());
    }
    // SDL stays loaded to the end: the display libraries it opened keep what they allocated,
    // and the leak checker can still name them.
    return status;
}
