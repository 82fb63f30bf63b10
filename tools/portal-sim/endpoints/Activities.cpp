// The portal's activities (XML) and the client's own version check.
#include <QXmlStreamWriter>

#include "Catalogue.h"
#include "CatalogueJson.h"
#include "SimState.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

// Status is true while endDays is above zero, and both times are shifted from the current time, so
// e.g. startDays -1 and endDays 3 keep an activity open however long the sim runs.
void writeActivity(QXmlStreamWriter& xml, const Activity& a, const QString& base) {
    // Times are the portal's local wall-clock texts, relative to now so one activity is always running.
    const QDateTime now = QDateTime::currentDateTime();
    xml.writeStartElement(QStringLiteral("Activity"));
    xml.writeTextElement(QStringLiteral("ID"), QString::number(a.id));
    xml.writeTextElement(QStringLiteral("Title"), a.title);
    xml.writeTextElement(QStringLiteral("Info"), a.info);
    xml.writeTextElement(QStringLiteral("Result"), a.result);
    // The logo address is built by json::imageUrl from the client's base address, the kind
    // "activity" and the ID.
    xml.writeTextElement(QStringLiteral("Logo"),
                         json::imageUrl(base, QStringLiteral("activity"), QString::number(a.id)));
    // Without hasUrl the Url element is still written, empty, so the node is always present.
    xml.writeTextElement(
        QStringLiteral("Url"),
        a.hasUrl ? QString(base + QStringLiteral("/activity/%1.html").arg(a.id)) : QString());
    xml.writeTextElement(QStringLiteral("Joined"),
                         a.joined ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("Status"),
                         a.endDays > 0 ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("StartTime"), json::timeText(now.addDays(a.startDays)));
    xml.writeTextElement(QStringLiteral("EndTime"), json::timeText(now.addDays(a.endDays)));
    xml.writeEndElement();
}

// List and detail both use this, and an empty list still gives a valid document with an empty
// root.
Reply activityXml(const QList<const Activity*>& activities, const QString& base) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("root"));
    for (const Activity* a : activities) writeActivity(xml, *a, base);
    xml.writeEndElement();
    xml.writeEndDocument();
    return Reply::xml(out);
}

Reply activityList(const SimContext& context, const SimRequest& r) {
    QList<const Activity*> list;
    // With the "activities" knob false, or set to something that is not a bool, the root comes
    // back empty.
    if (context.state.flag(QStringLiteral("activities"))) {
        for (const Activity& a : context.catalogue.activities()) list.append(&a);
    }
    return activityXml(list, r.base);
}

Reply activityDetail(const SimContext& context, const SimRequest& r) {
    QList<const Activity*> list;
    // A missing or non-numeric id becomes 0. Every activity with the ID is listed, and the
    // activities knob is not checked here.
    const int id = r.intField(QStringLiteral("id"), 0);
    for (const Activity& a : context.catalogue.activities()) {
        if (a.id == id) list.append(&a);
    }
    return activityXml(list, r.base);
}

// Ignores the request, and both texts come from the knobs, so a test can offer a newer version by
// posting clientVersion to /__sim/state.
Reply clientVersion(const SimContext& context, const SimRequest&) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("functional"));
    xml.writeStartElement(QStringLiteral("AppInfo"));
    xml.writeTextElement(QStringLiteral("CurrentVersion"),
                         context.state.text(QStringLiteral("clientVersion")));
    xml.writeTextElement(QStringLiteral("UpdateInfo"), context.state.text(QStringLiteral("updateInfo")));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return Reply::xml(out);
}

}  // namespace

// Each handler copies the context, whose members are references, so the catalogue and state must
// outlive the router.
void registerActivityEndpoints(Router& router, const SimContext& context) {
    const QStringList api{folders::kApi};
    router.add(api, QStringLiteral("Activity.ashx"),
               [context](const SimRequest& r) { return activityList(context, r); });
    router.add(api, QStringLiteral("ActivityDetail.ashx"),
               [context](const SimRequest& r) { return activityDetail(context, r); });
    router.add(api, QStringLiteral("functional.aspx"),
               [context](const SimRequest& r) { return clientVersion(context, r); });
}

}  // namespace portalsim
