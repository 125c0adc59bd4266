#pragma once

#include <QString>

#include <thread>

using Display = struct _XDisplay;

// Readies the OpenGL driver for the X display on a thread of its own, while
// the main thread builds the models and reads the window's QML. The driver
// (with the shader compiler it links) is one of the largest libraries a
// window loads, and Qt Quick loads it on the main thread when it makes the
// first window, to learn whether it may draw on a thread of its own; readied
// here, the window's making finds it loaded and the display's screen set up.
// Only where the window will draw with OpenGL through GLX on X11: elsewhere
// (Wayland, offscreen, the software renderer, Vulkan, EGL) it does nothing.
// The object waits for its thread when it goes, so it must go before the
// display does (before the application).
class GLDriverWarmUp {
public:
    enum class Outcome {
        // Nothing was done: not an X display drawn on with GLX.
        NotWanted,
        // The display's GLX answered with its frame-buffer configurations: the driver is loaded.
        Readied,
        // The display's GLX gave nothing (no GLX on the server, no driver): the window finds out itself.
        Failed,
    };

    // Whether a window drawing with the scene graph API `graphicsApi`
    // (QSGRendererInterface::GraphicsApi) on the platform plug-in `platform`,
    // with QT_XCB_GL_INTEGRATION set to `glIntegration`, draws through GLX.
    static bool wanted(const QString& platform, int graphicsApi, const QString& glIntegration);

    // The variable that spares the window Qt's own vetting of the driver
    // for drawing on a thread, set by readying a display.
    static const char* const kThreadingCheck;

    // Starts readying `display` when the running application's window draws
    // through GLX on it (the application's own display when none is given).
    GLDriverWarmUp();
    explicit GLDriverWarmUp(Display* display);
    ~GLDriverWarmUp();
    GLDriverWarmUp(const GLDriverWarmUp&) = delete;
    GLDriverWarmUp& operator=(const GLDriverWarmUp&) = delete;

    // Waits for the thread; what it did.
    Outcome wait();
    // The thread that readied the display (a default id when none ran).
    std::thread::id readiedOn() const { return readiedOn_; }

private:
    void start(Display* display);

    std::thread thread_;
    Outcome outcome_ = Outcome::NotWanted;
    std::thread::id readiedOn_;
};
