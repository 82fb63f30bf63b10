#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What a page built from someone else's text may reach: addresses on a short list of hosts, said again to
// the engine by a Content-Security-Policy in the page itself.
namespace ui {

// Whether url is an http or https address on one of hosts ("host" or "host:port"; without a port the
// scheme's default). Host names compare without case; anything unparsable is on no host.
bool isAddressOnHosts(const QUrl& url, const QStringList& hosts);
// Whether a text from outside is an absolute http(s) address on one of hosts, written so that the engine
// reads it as this check does: no blanks, controls or backslashes inside (the engine would drop or turn
// them), no user part. Blanks around it do not count.
bool isAddressTextOnHosts(const QString& text, const QStringList& hosts);

// The policy of such a page: nothing by default; pictures, media and style sheets from the page's own
// origin and the hosts; embeds and frames only from the hosts; style attributes allowed (no script ever
// runs, so they change looks only); no base address, no forms. A host that could not stand in a policy
// (blanks, quotes, separators) is left out.
QString contentSecurityPolicy(const QStringList& hosts);

// contentSecurityPolicy() as a <meta> element for the page's head.
QString contentSecurityPolicyMeta(const QStringList& hosts);

}  // namespace ui
