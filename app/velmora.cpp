#include "app/velmora.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "app/version.h"
#include "display/menu.h"
#include "display/modes.h"
#include "display/video.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/pc.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/sky.h"
#include "render/slice.h"
#include "resources/bitmap.h"
#include "resources/resource.h"
#include "support/check.h"
#include "support/fixed.h"
#include "world/grid.h"
#include "world/level.h"
#include "world/player.h"

namespace {

// The source file and lines that the main routine's assertion messages report.
constexpr const char* kSourceFile = "velmora";
constexpr int kLineTextures = 177;
constexpr int kLinePalette = 197;

// "Velmora demo version" and the version, joined when the program is compiled.
constexpr auto kTitleText = [] {
    constexpr std::string_view lead = "Velmora demo version ";
    std::array<char, lead.size() + sizeof kVelmoraVersion> text{};
    std::copy(lead.begin(), lead.end(), text.begin());
    std::copy(std::begin(kVelmoraVersion), std::end(kVelmoraVersion), text.begin() + lead.size());
    return text;
}();
constexpr const char* kTitle = kTitleText.data();
constexpr const char* kCredit = "(c) 2026 the Velmora developers";

// The run-time's start-up and exit routines, run after every static object is constructed
// and before any is destroyed.
struct HookRoutines {
    HookRoutines()
    {
        installKeyboardHandler();
        installDivideTrap();
    }
    ~HookRoutines()
    {
        removeDivideTrap();
        removeKeyboardHandler();
    }
    HookRoutines(const HookRoutines&) = delete;
    HookRoutines& operator=(const HookRoutines&) = delete;
};

struct FontFetch {
    FontFetch() { loadFont(); }
};

// The program's static objects, in the order in which they come into being. C++ gives no
// order between translation units, so they are members of one object: constructed top to
// bottom, destroyed bottom to top.
struct StaticObjects {
    Joystick joystick{0, 65535};
    Keyboard keyboard;
    Mouse mouse;
    FontFetch font;
    HookRoutines hooks;
};

// What the main routine allocates, released on every way out; the normal shut-down releases
// each in its own step first.
struct Allocations {
    Allocations() = default;
    Allocations(const Allocations&) = delete;
    Allocations& operator=(const Allocations&) = delete;
    ~Allocations()
    {
        releaseResTab();
        releaseSky();
        releaseFloorTexture();
        releaseView();
    }
};

void printReport(const Mouse& mouse, const Joystick& joystick)
{
    std::printf("%s %s\n", kTitle, kCredit);
    std::printf("Walk through a small textured world, rendered by ray casting.\n\n");
    std::printf("Mouse is %sready.\n", mouse.present() ? "" : "NOT ");
    if (joystick.minX != 0) {
        std::printf("Joystick A is ready.  To calibrate and use, press J when in demo.\n\n");
    } else {
        std::printf("Joystick A is NOT ready.\n\n");
    }
    std::printf("If an assertion occurs, you probably don't have enough free memory.\n\n");
    std::fflush(stdout);
}

void loadTitle()
{
    auto title = std::make_unique<Bitmap>();
    loadBitmap(*title, "zz.lbm");
    showBitmap(*title);
    releaseBitmap(*title);
}

void loadPalette()
{
    auto pal = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap());
    VELMORA_ASSERT(pal != nullptr, "pal", kSourceFile, kLinePalette);
    loadBitmap(*pal, "pal.lbm");
    uploadPalette(pal->cmap, 1);
    releaseBitmap(*pal);
}

void loadTextures()
{
    std::ifstream list("resource.dat");
    const bool made = makeResTab(list);
    VELMORA_ASSERT(made, "resTab", kSourceFile, kLineTextures);
}

// A level file, read and checked before anything is drawn: a bad one ends the run with its
// message and status 1.
std::unique_ptr<Level> readLevel(const std::string& path)
{
    auto level = std::make_unique<Level>();
    std::string text;
    std::string error;
    if (!readLevelFile(path, text, error) || !parseLevel(text, path, *level, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        platform::dosExit(1);
    }
    return level;
}

void checkTextures(const Level& level, const std::string& path)
{
    std::string error;
    if (!checkLevelTextures(level, resTab->count, path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        platform::dosExit(1);
    }
}

// The help overlay, in the order it is drawn.
struct HelpLine {
    int16_t x;
    int16_t y;
    uint8_t colour;
    const char* text;
};

// clang-format off
constexpr HelpLine kHelp[] = {
    {8,  8, 14, kTitle},
    {8, 16,  4, kCredit},
    {8, 32, 13, "ESC: quit demo"},
    {8, 40, 13, "  H: toggle this help"},
    {8, 48, 13, "  F: toggle floor"},
    {8, 56, 13, "  S: toggle sky"},
    {8, 72, 13, "  J: calibrate joystick"},
    {8, 64, 13, ",/.: change window size"},
    {8, 82, 13, "Use %c,%c,%c and %c, or your"},
    {8, 90, 13, "mouse to move around!"},
    {8, 98, 13, "Keypad -/+: move up/down"},
};
// clang-format on

void drawOverlay()
{
    if ((displayFlags & kShowHelp) == 0) {
        printString(static_cast<int16_t>(screenWidth - 86), static_cast<int16_t>(screenHeight - 15), 14,
                    "H for help");
        return;
    }
    for (const HelpLine& line : kHelp) {
        // Only the arrows line has conversions: up, down, right and left of the BIOS font.
        printText(line.x, line.y, line.colour, line.text, 24, 25, 26, 27);
    }
}

// The animations of one frame: they move pointers and a bit, never pixels.
void animate()
{
    Texture& banner = *scrollTexture;
    if (banner.data == scrollBase) {
        banner.data = scrollBase + banner.size - banner.rows;
    } else {
        banner.data -= banner.rows;
    }
    driftSky();
    if (flickerFace.present) {
        MapCell& cell = worldGrid[flickerFace.y][flickerFace.x];
        (flickerFace.onX ? cell.faceX : cell.faceY).texture ^= 0x80;
    }
}

void printRate()
{
    const uint32_t elapsed = platform::frameTimerElapsed();
    // A frame under a microsecond counts as one, so the rate stays a number.
    const float rate = 1000000.0f / static_cast<float>(elapsed == 0 ? 1u : elapsed);
    // "%05.2f fps", formatted without the C library's float formatting.
    char text[kRateText + 4];
    const int length = formatRate(rate, text);
    std::memcpy(text + length, " fps", 5);
    printString(8, static_cast<int16_t>(screenHeight - 15), 12, text);
}

void frameLoop(StaticObjects& statics)
{
    do {
        platform::frameTimerStart();
        checkViewChange();
        updateHeading();
        updateEyeHeight();
        castColumns();
        drawOverlay();
        movePlayer(statics.keyboard, statics.mouse, statics.joystick);
        animate();
        showPage(drawPage);
        platform::frameTimerStop();
        printRate();
        swapPages();
        fillRect(7, static_cast<int16_t>(screenHeight - 16), 74, 10, 0);
    } while (quitRequested == 0);
}

int velmoraMain(int argc, char** argv, const std::string& levelFile, StaticObjects& statics)
{
    Allocations allocations;

    printReport(statics.mouse, statics.joystick);
    probeJoystickPort(0);
    statics.joystick.calibrate();
    const std::unique_ptr<Level> level = levelFile.empty() ? nullptr : readLevel(levelFile);

    // The standard string-to-integer conversion: leading blanks and a sign, digits up to the
    // first non-digit, none giving 0 (strtol saturates where atoi would overflow).
    const long mode = argc > 1 ? std::strtol(argv[1], nullptr, 10) : selectMode();
    checkModeNumber(mode);

    loadTitle();
    if (level) {
        installLevel(*level);
    } else {
        buildWorld();
    }
    loadTextures();
    if (level) {
        checkTextures(*level, levelFile);
    }
    loadSky();
    makeFloorTexture();
    platform::delayMs(1000);

    setModeByIndex(static_cast<int16_t>(mode));
    viewWidth = screenWidth;
    viewHeight = screenHeight;
    setupView();
    printText(static_cast<int16_t>(static_cast<uint16_t>(screenWidth - 56) >> 1),
              static_cast<int16_t>(screenHeight / 2 - 4), 11, "present");
    platform::delayMs(1000);

    loadPalette();
    setPlayerStart();
    startPages();
    stopPassingKeysOn();

    frameLoop(statics);

    releaseResTab();
    releaseFloorTexture();
    releaseSky();
    releaseView();
    platform::Registers regs;
    regs.ax = 0x0003;
    platform::int86(0x10, regs);
    return 0;
}

}   // namespace

bool reloadLevel(const std::string& path, std::string& error)
{
    auto level = std::make_unique<Level>();
    std::string text;
    if (!readLevelFile(path, text, error) || !parseLevel(text, path, *level, error) ||
        (resTab != nullptr && !checkLevelTextures(*level, resTab->count, path, error))) {
        return false;
    }
    const bool keep = standsInside(*level, playerX, playerY);
    installLevel(*level);
    if (!keep) {
        playerX = startX;
        playerY = startY;
        playerAngle = startAngle;
    }
    return true;
}

int runVelmora(int argc, char** argv, const std::string& levelFile)
{
    // The run-time's standard output and error are the DOS console's handles.
    platform::ConsoleStreams console;
    try {
        StaticObjects statics;
        return velmoraMain(argc, argv, levelFile, statics);
    } catch (const platform::ProgramExit& end) {
        // The exit routines have run: the vectors are back.
        if (end.abnormal) {
            std::fputs("Abnormal program termination\n", stderr);
        }
        std::fflush(stdout);
        return end.status;
    }
}
