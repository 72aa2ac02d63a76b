#pragma once
// The window and what it shows: the machine's picture scaled into the window. Every call comes
// from the thread that opened SDL's video.

#include <SDL.h>

#include <string>
#include <vector>

#include "host/shared/scaler.h"
#include "host/window/options.h"
#include "platform/machine.h"

namespace host {

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow() { close(); }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False with SDL's reason in error when no window can be had.
    bool open(const Options& options, std::string& error);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* handle() const { return window_; }

    // Shows the picture; with vsync on this waits for the host display's retrace. The picture
    // on show again, at the same window size, is neither scaled nor presented again; of one that
    // changed, only the window rows that show its changed rows are scaled again.
    void show(const platform::Picture& picture);
    // The window's contents were lost (uncovered, resized): the picture on show is drawn again,
    // for no new one may come while it stays the same.
    void contentsLost();
    bool fullscreen() const;
    void setFullscreen(bool on);
    void setTitle(const char* title);

private:
    // The picture's rows `rows` of the area scaled into the window's framebuffer, and sent; whole:
    // the window is new or changed its size, and all of it is drawn, black around the picture.
    // False when the framebuffer cannot be written.
    bool showInSurface(SDL_Surface* surface, const platform::Picture& picture, const Area& area, Rows rows,
                       bool whole);
    // The rows into the texture, and the window drawn; false when there is no texture.
    bool showWithRenderer(const platform::Picture& picture, const Area& area, Rows rows);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool direct_ = false;   // the picture goes into the window's framebuffer, without a renderer
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    ScaleMode scale_ = ScaleMode::Sharp;
    Scaler scaler_;
    std::vector<uint32_t> scaled_;
    // What the window shows now, and the output size it was scaled for.
    platform::Picture presentedPicture_;
    int presentedWidth_ = 0;
    int presentedHeight_ = 0;
    bool presented_ = false;
};

}   // namespace host
