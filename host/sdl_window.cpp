// The window: the scan-out scaled to a 4:3 area, as a monitor shows every one of these modes.

#include "host/sdl_window.h"

namespace host {

bool SdlWindow::open(std::string& error)
{
    if (window_ != nullptr) {
        return true;
    }
    window_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    // The machine never waits for this renderer, so waiting for the host display's retrace
    // only trades latency for tearing; off, a key shows as soon as a frame has seen it.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        error = SDL_GetError();
        close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    return true;
}

void SdlWindow::close()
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
    textureWidth_ = 0;
    textureHeight_ = 0;
}

void SdlWindow::show(const platform::Picture& picture)
{
    if (renderer_ == nullptr || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    if (texture_ == nullptr || textureWidth_ != picture.width || textureHeight_ != picture.height) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     picture.width, picture.height);
        textureWidth_ = picture.width;
        textureHeight_ = picture.height;
    }
    SDL_UpdateTexture(texture_, nullptr, picture.rgb.data(), picture.width * 4);
    int w = 0;
    int h = 0;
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

void SdlWindow::toggleFullscreen()
{
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}   // namespace host
