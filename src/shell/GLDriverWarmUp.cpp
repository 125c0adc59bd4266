#include "GLDriverWarmUp.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <pthread.h>

const char* const GLDriverWarmUp::kThreadingCheck = "QT_OPENGL_NO_SANITY_CHECK";

bool GLDriverWarmUp::wanted(const QString& platform, int graphicsApi, const QString& glIntegration)
{
    if (platform != QLatin1String("xcb") || graphicsApi != QSGRendererInterface::OpenGL)
        return false;
    // The xcb plug-in takes GLX unless told to take EGL, or no OpenGL at all.
    return glIntegration.isEmpty() || glIntegration == QLatin1String("xcb_glx");
}

GLDriverWarmUp::GLDriverWarmUp()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    if (!wanted(QGuiApplication::platformName(), QQuickWindow::graphicsApi(),
                qEnvironmentVariable("QT_XCB_GL_INTEGRATION")))
        return;
    start(x11->display());
}

GLDriverWarmUp::GLDriverWarmUp(Display* display)
{
    if (display)
        start(display);
}

GLDriverWarmUp::~GLDriverWarmUp()
{
    wait();
}

GLDriverWarmUp::Outcome GLDriverWarmUp::wait()
{
    if (thread_.joinable())
        thread_.join();
    return outcome_;
}

void GLDriverWarmUp::start(Display* display)
{
    outcome_ = Outcome::Failed;
    // Before the first window, Qt's GLX plug-in makes a throwaway context on
    // an offscreen surface on the main thread, only to turn drawing on a
    // thread of its own off for drivers no system it runs on still has (Mesa
    // before 17, VirtualBox's old Chromium renderer): as costly as the
    // window's own context, on the way to its first frame. A value the
    // person set stays.
    if (!qEnvironmentVariableIsSet(kThreadingCheck))
        qputenv(kThreadingCheck, "1");
    // Xlib locks the display for each call (the window's render thread shares
    // it the same way), and GLX keeps what it set up for a display: the
    // window's own asking finds it there. Asking before this thread is done
    // costs what it cost without it, no more.
    thread_ = std::thread([this, display] {
        pthread_setname_np(pthread_self(), "GL driver");
        readiedOn_ = std::this_thread::get_id();
        // Asking for the configurations loads the driver and sets up its screen for the display.
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (configs) {
            outcome_ = count > 0 ? Outcome::Readied : Outcome::Failed;
            XFree(configs);
        }
    });
}
