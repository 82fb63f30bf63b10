#include "Platform/Ui/GlComposition.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>

#include <cstdlib>
#include <cstring>

#ifdef YOQUEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace ui::glcomposition {

namespace {

constexpr char kSwitch[] = "QT_WIDGETS_RHI";

// Written once, before any thread starts; read afterwards only.
bool g_setByClient = false;

// Qt's own options before the platform is chosen that take the next argument as their value (measured on
// Qt 6.4: "-platformtheme -platform" names a theme, not a platform).
constexpr const char* kOptionsWithValue[] = {"-platformpluginpath", "-platformtheme", "-qwindowgeometry",
                                             "-qwindowicon", "-qwindowtitle"};

}  // namespace

namespace detail {

QByteArray platformQtWillTake(int argc, char** argv) {
    // Qt reads "-platform name" and "--platform name" (not "-platform=name"), the last one winning.
    QByteArray named;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg || arg[0] != '-') continue;
        if (arg[1] == '-') ++arg;
        if (std::strcmp(arg, "-platform") == 0) {
            if (++i < argc) named = QByteArray(argv[i]);
            continue;
        }
        for (const char* option : kOptionsWithValue) {
            if (std::strcmp(arg, option) == 0) {
                ++i;
                break;
            }
        }
    }
    if (!named.isNull()) return named;
    if (const char* env = std::getenv("QT_QPA_PLATFORM"); env && *env) return QByteArray(env);
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session && std::strcmp(session, "wayland") == 0) return {};
    return QByteArrayLiteral("xcb");
}

}  // namespace detail

namespace {

// Whether the X server of DISPLAY offers GLX, which Qt's X platform takes its GL from (unless told to
// take none, or EGL, which this does not look for).
bool xServerOffersGlx() {
#ifdef YOQUEL_HAVE_XCB
    const char* integration = std::getenv("QT_XCB_GL_INTEGRATION");
    if (integration && *integration && std::strcmp(integration, "xcb_glx") != 0) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool offers = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_query_extension_cookie_t asked = xcb_query_extension(connection, 3, "GLX");
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, asked, nullptr);
        offers = reply && reply->present;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return offers;
#else
    return false;
#endif
}

}  // namespace

void decideBeforeAnyThread(int argc, char** argv) {
    if (QCoreApplication::instance() || std::getenv(kSwitch)) return;
    const QByteArray platform = detail::platformQtWillTake(argc, argv);
    // "xcb", or "xcb:<options>"; a list of choices ("xcb;offscreen") is not plainly X.
    if (platform != "xcb" && !platform.startsWith("xcb:")) return;
    if (xServerOffersGlx()) detail::setSwitch();
}

bool isSetByClient() {
    return g_setByClient;
}

QProcessEnvironment environmentForPrograms() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (g_setByClient) environment.remove(QString::fromLatin1(kSwitch));
    return environment;
}

void checkAfterApplication() {
    if (!g_setByClient) return;
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) || !shared || !shared->isValid())
        qWarning(
            "The X server offers GLX, but no GL context works on platform %s: the windows compose "
            "through GL and may not draw. Run with QT_WIDGETS_RHI=0.",
            qPrintable(QGuiApplication::platformName()));
}

namespace detail {

void setSwitch() {
    ::setenv(kSwitch, "1", 1);
    g_setByClient = true;
}

void clearSwitch() {
    ::unsetenv(kSwitch);
    g_setByClient = false;
}

}  // namespace detail

}  // namespace ui::glcomposition
