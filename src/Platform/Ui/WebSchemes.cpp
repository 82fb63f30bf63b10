#include "Platform/Ui/WebSchemes.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace ui {

namespace {

class AbortingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
};

bool& registered() {
    static bool done = false;
    return done;
}

}  // namespace

QList<QByteArray> customWebSchemes() {
    return {QByteArrayLiteral("itms-services")};
}

void registerWebSchemes() {
    if (registered()) return;
    if (QCoreApplication::instance()) {
        qWarning("registerWebSchemes: called after the application object exists; schemes not registered");
        return;
    }
    registered() = true;
    for (const QByteArray& name : customWebSchemes()) {
        // Path syntax: install links have no host ("itms-services://?action=...").
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

QWebEngineProfile* webProfile() {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    static bool installed = false;
    if (!installed) {
        installed = true;
        auto* handler = new AbortingSchemeHandler(profile);
        for (const QByteArray& name : customWebSchemes()) {
            if (!profile->urlSchemeHandler(name)) profile->installUrlSchemeHandler(name, handler);
        }
    }
    return profile;
}

}  // namespace ui
