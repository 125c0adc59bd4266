// The OpenGL driver is readied for the X display on a thread of its own
// while the window is being made, only where the window draws through GLX.
#include "shell/GLDriverWarmUp.h"
#include "support/ChildTest.h"
#include "support/PrivateXServer.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSGRendererInterface>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <link.h>

#include <string>
#include <thread>

namespace {
// Whether an OpenGL driver of Mesa's (".../<name>_dri.so") is in this process.
bool driverLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0)
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

TEST(GLDriverWarmUp, OnlyAWindowDrawnThroughGLXOnX11IsWarmedUp)
{
    struct Case {
        const char* platform;
        QSGRendererInterface::GraphicsApi api;
        const char* glIntegration;
        bool wanted;
    };
    const Case cases[] = {
        {"xcb", QSGRendererInterface::OpenGL, "", true},
        {"xcb", QSGRendererInterface::OpenGL, "xcb_glx", true},
        {"xcb", QSGRendererInterface::OpenGL, "xcb_egl", false},
        {"xcb", QSGRendererInterface::OpenGL, "none", false},
        {"xcb", QSGRendererInterface::Software, "", false},
        {"xcb", QSGRendererInterface::Vulkan, "", false},
        {"wayland", QSGRendererInterface::OpenGL, "", false},
        {"offscreen", QSGRendererInterface::OpenGL, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLDriverWarmUp::wanted(QString::fromLatin1(c.platform), c.api, QString::fromLatin1(c.glIntegration)),
                  c.wanted)
            << c.platform << " " << int(c.api) << " " << c.glIntegration;
}

TEST(GLDriverWarmUp, AnOffscreenApplicationReadiesNothing)
{
    const QByteArray before = qgetenv(GLDriverWarmUp::kThreadingCheck);
    const bool wasSet = qEnvironmentVariableIsSet(GLDriverWarmUp::kThreadingCheck);
    qunsetenv(GLDriverWarmUp::kThreadingCheck);
    // The tests' own application draws offscreen.
    GLDriverWarmUp warmUp;
    EXPECT_EQ(warmUp.wait(), GLDriverWarmUp::Outcome::NotWanted);
    EXPECT_EQ(warmUp.readiedOn(), std::thread::id());
    // Qt's own check of a GLX driver is left alone where nothing draws through GLX.
    EXPECT_FALSE(qEnvironmentVariableIsSet(GLDriverWarmUp::kThreadingCheck));
    if (wasSet)
        qputenv(GLDriverWarmUp::kThreadingCheck, before);
}

// Run by the test below in a process of its own, on the display it names:
// the driver then never enters the test process, which goes on to other
// tests (closing the display unloads the driver, with blocks it never gives back).
TEST(GLDriverWarmUpOnItsDisplay, LoadsTheDriverOnAThreadOfItsOwn)
{
    const QByteArray name = qgetenv("ONDREL_TEST_WARM_UP_DISPLAY");
    if (name.isEmpty())
        GTEST_SKIP() << "run by GLDriverWarmUp.LoadsTheDisplaysDriverOnAThreadOfItsOwn";
    Display* display = XOpenDisplay(name.constData());
    ASSERT_NE(display, nullptr);
    // Nothing else of this process draws with OpenGL: a driver there came with the warm-up.
    ASSERT_FALSE(driverLoaded());
    qunsetenv(GLDriverWarmUp::kThreadingCheck);
    GLDriverWarmUp warmUp(display);
    EXPECT_EQ(warmUp.wait(), GLDriverWarmUp::Outcome::Readied);
    EXPECT_NE(warmUp.readiedOn(), std::thread::id());
    EXPECT_NE(warmUp.readiedOn(), std::this_thread::get_id());
    EXPECT_TRUE(driverLoaded());
    // The window that follows makes no throwaway context to vet the driver.
    EXPECT_EQ(qgetenv(GLDriverWarmUp::kThreadingCheck), "1");
}

TEST(GLDriverWarmUpOnItsDisplay, KeepsTheVettingAsThePersonSetIt)
{
    const QByteArray name = qgetenv("ONDREL_TEST_WARM_UP_DISPLAY");
    if (name.isEmpty())
        GTEST_SKIP() << "run by GLDriverWarmUp.LoadsTheDisplaysDriverOnAThreadOfItsOwn";
    Display* display = XOpenDisplay(name.constData());
    ASSERT_NE(display, nullptr);
    qputenv(GLDriverWarmUp::kThreadingCheck, "set by hand");
    GLDriverWarmUp warmUp(display);
    EXPECT_EQ(warmUp.wait(), GLDriverWarmUp::Outcome::Readied);
    EXPECT_EQ(qgetenv(GLDriverWarmUp::kThreadingCheck), "set by hand");
}

TEST(GLDriverWarmUp, LoadsTheDisplaysDriverOnAThreadOfItsOwn)
{
    QString whyNot;
    const auto server = PrivateXServer::start(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ONDREL_TEST_WARM_UP_DISPLAY"), QString::fromLatin1(server->display()));
    // The process ends with the display open, as a program does.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    EXPECT_TRUE(passesInChild(QStringLiteral("GLDriverWarmUpOnItsDisplay.LoadsTheDriverOnAThreadOfItsOwn"), environment));
    EXPECT_TRUE(passesInChild(QStringLiteral("GLDriverWarmUpOnItsDisplay.KeepsTheVettingAsThePersonSetIt"), environment));
}

} // namespace
