#pragma once
// Whether the windows compose through GL from their first frame.
//
// A web page reaches the window as a GL texture, so a window that shows one composes through GL. Qt makes
// a window that was not made that way anew when its first page arrives, and the display shows black until
// the new one has drawn. On a display that gives GL, the windows therefore compose through GL from the
// start. Qt reads that choice from its environment switch (QT_WIDGETS_RHI) when the first window is made.
// Writing the environment while another thread reads it is a race (the launch prefetch reads the font
// configuration's, Qt's own threads read theirs), so the switch is decided before any thread starts, from
// what the process can learn then: the platform Qt will take and whether the X server offers GLX.
#include <QByteArray>
#include <QProcessEnvironment>

namespace ui::glcomposition {

// First thing in main(), before any thread starts (and before the application object exists): sets the
// switch when the process will show its windows on an X display that offers GLX. A switch the user set
// stays as it is.
void decideBeforeAnyThread(int argc, char** argv);

// Whether decideBeforeAnyThread() set the switch.
bool isSetByClient();

// The environment for programs the client starts (the desktop's browser): the process's own without the
// switch the client set for itself, which would make another Qt program compose through GL too.
QProcessEnvironment environmentForPrograms();

// Once the application object exists: warns when the switch was set and the display's GL does not work
// after all (the windows may not draw).
void checkAfterApplication();

namespace detail {
// The platform Qt will take, as Qt chooses it: the command line's platform option, then QT_QPA_PLATFORM,
// then the session's kind. Empty when it is not plainly X (a Wayland session, say): then nothing is decided.
QByteArray platformQtWillTake(int argc, char** argv);
// Sets the switch as decideBeforeAnyThread() does on a display with GL, and takes it away (for tests).
void setSwitch();
void clearSwitch();
}  // namespace detail

}  // namespace ui::glcomposition
