#pragma once

#include <QByteArray>
#include <QList>

class QWebEngineProfile;

namespace ui {

// Address schemes that pages lead to but the web engine does not know ("itms-services" install links).
// Chromium drops a navigation to an unknown scheme before the page's navigation policy sees it; a scheme
// registered here, with its handler installed on the profile, reaches the policy like any other.
QList<QByteArray> customWebSchemes();

// Registers the schemes with the web engine. Must run before the QApplication is constructed (main()
// and the test entry call it first thing); later calls do nothing.
void registerWebSchemes();

// The profile every web view and hidden page uses, with the handlers of the schemes above installed.
// An accepted navigation to such a scheme ends at once as an aborted load: the page stays as it was,
// the way a phone hands such a link to the system and leaves the page alone.
QWebEngineProfile* webProfile();

}  // namespace ui
