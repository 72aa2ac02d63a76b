// The window: the scan-out scaled by host/shared/scaler.h into the window, black around it.

#include "host/window/sdl_window.h"

#include <algorithm>

#include "host/shared/icon.h"

namespace host {

namespace {

// width x height made no larger than maxWidth x maxHeight, the ratio of its sides kept.
void fitInside(int maxWidth, int maxHeight, int& width, int& height)
{
    if (maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight)) {
        return;
    }
    const double factor =
        std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
    width = std::max(1, static_cast<int>(width * factor));
    height = std::max(1, static_cast<int>(height * factor));
}

// A framebuffer the scaler's 0x00RRGGBB pixels can be written into as they are.
bool writableSurface(const SDL_Surface* surface)
{
    return surface != nullptr && surface->pixels != nullptr && surface->pitch % 4 == 0 &&
           (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
            surface->format->format == SDL_PIXELFORMAT_ARGB8888);
}

}   // namespace

bool SdlWindow::open(const Options& options, std::string& error)
{
    if (window_ != nullptr) {
        return true;
    }
    scale_ = options.scale;
    const uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A window larger than the display's usable area (without the panels) is made smaller, its
    // sides in the same ratio, so that its title bar and edges are on screen.
    int width = options.windowWidth;
    int height = options.windowHeight;
    SDL_Rect usable{};
    const bool haveUsable = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (haveUsable) {
        fitInside(usable.w, usable.h, width, height);
    }
    const std::string title = options.levelTitle.empty() ? "Velmora" : "Velmora - " + options.levelTitle;
    window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    // The window manager's frame counts too, once it is known.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (haveUsable && !options.fullscreen &&
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        (width + left + right > usable.w || height + top + bottom > usable.h)) {
        fitInside(usable.w - left - right, usable.h - top - bottom, width, height);
        SDL_SetWindowSize(window_, width, height);
        SDL_SetWindowPosition(window_, usable.x + left + (usable.w - left - right - width) / 2,
                              usable.y + top + (usable.h - top - bottom - height) / 2);
    }
    std::vector<uint32_t> icon = drawIcon();
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kIconSize, kIconSize, 32,
                                                                  kIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }
    // The machine never waits for this renderer, so the host's vsync only trades tearing for up
    // to one host frame of latency.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, options.vsync ? "1" : "0");
    // The software renderer draws into the window's own framebuffer. SDL would otherwise keep
    // that framebuffer as a texture of yet another renderer (OpenGL, in software where there is
    // no graphics processor: under Xvfb that took 70% of a core at 70 frames a second); the
    // picture is scaled here already, so the window system's shared memory is all it needs.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const uint32_t vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, vsync);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
    }
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        error = SDL_GetError();
        close();
        return false;
    }
    // Where the renderer would only be SDL's software one (no graphics processor, as under Xvfb),
    // the picture is scaled straight into the window's framebuffer and only the rows that changed
    // go to the window system: the texture, its copy into the framebuffer and the black clear
    // under it would be three passes over every pixel of a frame for nothing. Asked for vsync,
    // the renderer stays.
    SDL_RendererInfo info{};
    if (!options.vsync && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (writableSurface(SDL_GetWindowSurface(window_))) {
            direct_ = true;
            return true;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            error = SDL_GetError();
            close();
            return false;
        }
    }
    return true;
}

void SdlWindow::close()
{
    presented_ = false;
    direct_ = false;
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
    textureWidth_ = 0;
    textureHeight_ = 0;
}

void SdlWindow::show(const platform::Picture& picture)
{
    if ((renderer_ == nullptr && !direct_) || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    SDL_Surface* surface = nullptr;
    int w = 0;
    int h = 0;
    if (direct_) {
        // A new one after the window's size changed.
        surface = SDL_GetWindowSurface(window_);
        if (!writableSurface(surface)) {
            return;
        }
        w = surface->w;
        h = surface->h;
    } else {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    // The picture on show again, at the same window size, needs nothing; one that changed in a
    // few rows (the rate's digits, the text cursor) is scaled and sent again there alone.
    const bool sameSizes = presented_ && w == presentedWidth_ && h == presentedHeight_ &&
                           picture.width == presentedPicture_.width &&
                           picture.height == presentedPicture_.height;
    const Rows changed = sameSizes ? changedRows(picture, presentedPicture_) : Rows{0, picture.height};
    if (changed.empty()) {
        return;
    }
    const Area area = pictureArea(scale_, picture.width, picture.height, w, h);
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const Rows rows =
        sameSizes ? scaler_.rowsShowing(scale_, picture.height, area.h, changed) : Rows{0, area.h};
    if (!(direct_ ? showInSurface(surface, picture, area, rows, !sameSizes)
                  : showWithRenderer(picture, area, rows))) {
        return;
    }
    if (sameSizes) {
        const auto first = static_cast<ptrdiff_t>(changed.begin) * picture.width;
        const auto last = static_cast<ptrdiff_t>(changed.end) * picture.width;
        std::copy(picture.rgb.begin() + first, picture.rgb.begin() + last,
                  presentedPicture_.rgb.begin() + first);
    } else {
        presentedPicture_ = picture;
    }
    presentedWidth_ = w;
    presentedHeight_ = h;
    presented_ = true;
}

bool SdlWindow::showInSurface(SDL_Surface* surface, const platform::Picture& picture, const Area& area,
                              Rows rows, bool whole)
{
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return false;
    }
    const auto pitch = static_cast<size_t>(surface->pitch / 4);
    uint32_t* const top = static_cast<uint32_t*>(surface->pixels) +
                          static_cast<size_t>(area.y + rows.begin) * pitch + static_cast<size_t>(area.x);
    scaler_.scale(picture, scale_, area, top, pitch, rows);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect band{area.x, area.y + rows.begin, area.w, rows.end - rows.begin};
        SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    }
    return true;
}

bool SdlWindow::showWithRenderer(const platform::Picture& picture, const Area& area, Rows rows)
{
    if (texture_ == nullptr || textureWidth_ != area.w || textureHeight_ != area.h) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, area.w,
                                     area.h);
        textureWidth_ = area.w;
        textureHeight_ = area.h;
        if (texture_ == nullptr) {
            return false;
        }
        rows = Rows{0, area.h};
    }
    // Scaled here to the window's own pixels, so that the renderer copies them one to one
    // whatever its own filter would do; straight into the texture where it can be written. Only
    // the rows that changed go into it; the window is drawn whole, as a renderer's back buffer
    // keeps nothing from one frame to the next.
    const SDL_Rect band{0, rows.begin, area.w, rows.end - rows.begin};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &band, &pixels, &pitch) == 0) {
        scaler_.scale(picture, scale_, area, static_cast<uint32_t*>(pixels), static_cast<size_t>(pitch / 4),
                      rows);
        SDL_UnlockTexture(texture_);
    } else {
        scaled_.resize(static_cast<size_t>(area.w) * static_cast<size_t>(band.h));
        scaler_.scale(picture, scale_, area, scaled_.data(), static_cast<size_t>(area.w), rows);
        SDL_UpdateTexture(texture_, &band, scaled_.data(), area.w * 4);
    }
    const SDL_Rect target{area.x, area.y, area.w, area.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlWindow::contentsLost()
{
    if (!presented_) {
        return;
    }
    presented_ = false;
    const platform::Picture picture = presentedPicture_;
    show(picture);
}

bool SdlWindow::fullscreen() const
{
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::setFullscreen(bool on)
{
    if (window_ != nullptr) {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
}

void SdlWindow::setTitle(const char* title)
{
    if (window_ != nullptr) {
        SDL_SetWindowTitle(window_, title);
    }
}

}   // namespace host
