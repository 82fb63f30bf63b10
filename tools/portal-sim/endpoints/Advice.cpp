// Feedback: the portal keeps the advice and answers with an XML result. The knobs "adviceErrorCode"
// (a code other than 0, or "none" for a result without a code) and "adviceErrorMsg" (the message node's
// text) let tests ask for the portal's error answers.
#include <QXmlStreamWriter>

#include "SimState.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

Reply adviceResult(const SimContext& context) {
    const QString code = context.state.text(QStringLiteral("adviceErrorCode"));
    const QString message = context.state.text(QStringLiteral("adviceErrorMsg"));
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Result"));
    if (code != QLatin1String("none"))
        xml.writeTextElement(QStringLiteral("ErrorCode"), code.isEmpty() ? QStringLiteral("0") : code);
    if (!message.isEmpty()) xml.writeTextElement(QStringLiteral("ErrorMsgNo"), message);
    xml.writeEndElement();
    xml.writeEndDocument();
    return Reply::xml(out);
}

}  // namespace

void registerAdviceEndpoints(Router& router, const SimContext& context) {
    router.add(QStringList{folders::kApi}, QStringLiteral("advice.ashx"),
               [context](const SimRequest&) { return adviceResult(context); });
}

}  // namespace portalsim
