// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sync/CalDavClient.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

#include <string>
#include <utility>
#include <vector>

namespace Sync {
namespace {

// Speaks CalDAV with a server, one blocking request at a time. FindOrCreateCalendar turns an
// address into the collection URL that listing, fetching and writing take. Each request goes
// through send, which checks the address, waits for the answer and throws on transport errors, 401
// and 5xx; other statuses are left to the caller. XML answers become DavResponse records whose
// paths are percent-decoded; these serve as hrefs in later calls and are encoded again on the way
// out. ETags from the listings come back in Put and Delete as conditions, so that a change made
// meanwhile on the server isn't overwritten.
const QString Dav = QStringLiteral("DAV:");
const QString CalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
// In milliseconds. Qt counts it as time without any bytes moving, so a long answer that keeps
// flowing isn't cut off after 30 seconds.
constexpr int TimeoutMs = 30000;
// Enough for /.well-known and a load balancer or two.
constexpr int MaxRedirects = 5;
// Hrefs per calendar-multiget, so that no request or answer grows with the collection.
constexpr std::size_t FetchBatch = 100;

const QByteArray XmlType = "application/xml; charset=utf-8";

// What one response element said, with the properties of its propstats gathered in one record. A
// field stays empty, false or 0 when the server didn't give it, and callers rely on that to tell a
// missing property.
struct DavResponse {
    QString href;
    int status = 0;   // the response's own status; 0 when it has propstats instead
    QString etag;
    QByteArray data;
    QString contentType;
    bool collection = false;
    bool calendar = false;
    QString displayName;
    QString principal;
    QString home;
    QString syncToken;   // a collection's own, as a property
};

// The token here is the one directly below the root, as a sync-collection report gives it; a token
// listed as a property of a collection goes into that collection's DavResponse.
struct Multistatus {
    std::vector<DavResponse> responses;
    QString syncToken;
};

// Takes the second word of a status line: "HTTP/1.1 404 Not Found" gives 404. A line with fewer
// than two words, or without a number there, gives 0, the same as no status at all.
int statusCode(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Paths are compared decoded: servers differ in what they percent-encode.
QString pathOf(const QUrl& base, const QString& href)
{
    return base.resolved(QUrl(href.trimmed())).path(QUrl::FullyDecoded);
}

// Servers may name a collection with or without its final slash, so both sides of a comparison go
// through this: "/cal" and "/cal/" then count as the same place.
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Reads the answer in one pass, keeping a stack of the open elements, because the same name means
// different things under different parents: an href can be the resource, the principal or the
// calendar home. Names are compared with their namespace URI, so the prefixes a server chooses
// don't matter.
Multistatus parseMultistatus(const QByteArray& body, const QUrl& base)
{
    Multistatus m;
    QXmlStreamReader x(body);
    std::vector<std::pair<QString, QString>> open;   // namespace, name of each open element
    DavResponse* current = nullptr;
    // The element being looked at is already on the stack, so its parent is the last but one.
    auto parentIs = [&open](const QString& ns, const char* name) {
        return open.size() >= 2 && open[open.size() - 2].first == ns && open[open.size() - 2].second == QLatin1String(name);
    };
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString ns = x.namespaceUri().toString();
        const QString name = x.name().toString();
        open.emplace_back(ns, name);
        // Reads the element's text, which also ends it.
        auto text = [&] {
            // readElementText consumes the end tag, so the loop never sees it and the element must
            // be popped here. Since this changes the stack, parentIs has to be asked before text()
            // is called.
            open.pop_back();
            return x.readElementText(QXmlStreamReader::SkipChildElements);
        };
        if (ns == Dav && name == QLatin1String("response")) {
            // The pointer leads into the vector, which may move its elements when it grows. That
            // is harmless because current is replaced in the same step and no older pointer is
            // kept.
            current = &m.responses.emplace_back();
            continue;
        }
        // Must come before the test of current, which still points to the last response after that
        // element has closed. Otherwise the report's own token, when it follows the responses,
        // would be stored in the last of them.
        if (ns == Dav && name == QLatin1String("sync-token") && parentIs(Dav, "multistatus")) {
            m.syncToken = text().trimmed();
            continue;
        }
        if (ns == Dav && name == QLatin1String("sync-token") && current) {
            current->syncToken = text().trimmed();
            continue;
        }
        if (!current)
            continue;
        if (ns == Dav && name == QLatin1String("href")) {
            if (parentIs(Dav, "response"))
                current->href = pathOf(base, text());
            else if (parentIs(Dav, "current-user-principal"))
                current->principal = pathOf(base, text());
            else if (parentIs(CalDav, "calendar-home-set"))
                current->home = pathOf(base, text());
        } else if (ns == Dav && name == QLatin1String("status") && parentIs(Dav, "response")) {
            // A status inside a propstat has another parent and is passed over, so status stays 0
            // for a response that reports its properties that way.
            current->status = statusCode(text());
        } else if (ns == Dav && name == QLatin1String("getetag")) {
            current->etag = text().trimmed();
        } else if (ns == Dav && name == QLatin1String("getcontenttype")) {
            current->contentType = text().trimmed();
        } else if (ns == Dav && name == QLatin1String("displayname")) {
            current->displayName = text();
        } else if (ns == CalDav && name == QLatin1String("calendar-data")) {
            current->data = text().toUtf8();
        } else if (parentIs(Dav, "resourcetype")) {
            // A resourcetype holds one empty element per type, and each arrives in its own round
            // of the loop; |= keeps what an earlier one set. A calendar normally sets both flags.
            current->collection |= ns == Dav && name == QLatin1String("collection");
            current->calendar |= ns == CalDav && name == QLatin1String("calendar");
        }
    }
    // An answer cut off halfway also ends here, so a partial list is never taken for a whole one,
    // in which the missing events would look deleted.
    if (x.hasError())
        throw ESyncError("the server's answer from " + base.toDisplayString().toStdString()
                         + " is not valid XML: " + x.errorString().toStdString());
    return m;
}

// Makes text fit for XML content: "a&b" becomes "a&amp;b". Tokens come from the server and may
// hold such characters.
QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The slash is kept as it separates the path's parts: "/cal/a b.ics" becomes "/cal/a%20b.ics". The
// input must be decoded, or its "%" would be encoded a second time.
QByteArray encodedHref(const QString& path)
{
    return QUrl::toPercentEncoding(path, "/");
}

// For messages: a user name or password in the address is left out of the text.
std::string where(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo).toStdString();
}

bool isLocalHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::string StatusLine(int status)
{
    return "the server answered " + std::to_string(status);
}

// The password is asked for only when a server demands it, then kept for later requests of this
// client. If none is given, the request goes on without credentials and ends in send as a 401; the
// next challenged request asks again.
CalDavClient::CalDavClient(QString user, std::function<std::optional<QString>()> password)
    : user_(std::move(user)), askPassword_(std::move(password))
{
    // Basic and Digest are Qt's; a second challenge on the same request means the password
    // was refused, and it is not offered again.
    QObject::connect(&network_, &QNetworkAccessManager::authenticationRequired, &network_,
                     [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                         if (reply->property("quorvelAnswered").toBool() || user_.isEmpty())
                             return;
                         // The mark sits on the reply and not on the client, so each new request
                         // may be answered once.
                         reply->setProperty("quorvelAnswered", true);
                         if (!password_)
                             password_ = askPassword_();
                         if (!password_)
                             return;
                         authenticator->setUser(user_);
                         authenticator->setPassword(*password_);
                     });
}

// Throws unless the address may be used. As send calls it for each request, the target of a
// redirect is checked too before anything goes there: one from https to plain http on another host
// is refused.
void CalDavClient::CheckUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw ESyncError(where(url) + " is not an http:// or https:// address");
    if (scheme == QLatin1String("http") && !isLocalHost(url.host()))
        throw ESyncError("plain http:// is only for this machine (localhost): use https://" + url.host().toStdString()
                         + " for " + where(url));
}

CalDavClient::Reply CalDavClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                       const std::vector<std::pair<QByteArray, QByteArray>>& headers)
{
    CheckUrl(url);
    QNetworkRequest request(url);
    // Redirects are returned to the caller with their location: discoverHome follows them itself,
    // with its own limit, and each hop passes CheckUrl.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(TimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Quorvel"));
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, XmlType);
    // Runs after the XML type was set, so a caller's own Content-Type replaces it; Put needs this
    // for its calendar data.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply* reply = network_.sendCustomRequest(request, verb, body);
    QByteArray data;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Asks for one byte more than still fits, so that an answer over the limit shows itself:
        // with 10 bytes left, up to 11 are read, and the eleventh makes data too large. No more
        // than that one byte is held beyond the limit.
        data += reply->read(MaxResponseBytes + 1 - data.size());
        if (data.size() > MaxResponseBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished won't send the signal again, and the loop would then wait
    // forever.
    if (!reply->isFinished())
        loop.exec();
    // Takes what arrived after the last readyRead. After an abort nothing more is wanted.
    if (!tooLarge)
        data += reply->read(MaxResponseBytes + 1 - data.size());
    // Deletion waits until control is back in an event loop, so the reply can still be read for
    // the rest of this method, and is freed when an exception leaves it as well.
    reply->deleteLater();

    const std::string host = url.host().toStdString();
    if (tooLarge || data.size() > MaxResponseBytes)
        throw ESyncError(host + " sent an answer larger than " + std::to_string(MaxResponseBytes >> 20)
                         + " MiB to " + verb.toStdString() + " " + where(url));
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // Without an HTTP status there was no answer at all, and only then does Qt's error decide. Qt
    // also reports an error for statuses such as 404 or 412, which callers must be able to tell
    // apart.
    if (result.status == 0) {
        const std::string why = reply->errorString().toStdString();
        if (error == QNetworkReply::SslHandshakeFailedError)
            throw ESyncError("TLS error with " + host + ": " + why);
        throw ESyncError("cannot reach " + host + ": " + why);
    }
    if (result.status == 401)
        throw EAuthenticationError(user_.isEmpty()
                                       ? where(url) + " wants a user name and password: give the user in the address, "
                                                      "https://USER@" + host + "/…"
                                       : "the server refused the user name or password for " + user_.toStdString()
                                             + " (401)");
    if (result.status >= 500)
        throw ESyncError(host + " failed: " + std::to_string(result.status) + " "
                         + reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString()
                         + " to " + verb.toStdString() + " " + where(url));
    result.body = std::move(data);
    result.etag = QString::fromUtf8(reply->rawHeader("ETag")).trimmed();
    // The header may hold a mere path, which is resolved against the address just asked. Without
    // the header, location stays an empty URL.
    if (reply->hasRawHeader("Location"))
        result.location = url.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    return result;
}

CalDavClient::Reply CalDavClient::propfind(const QUrl& url, int depth, const QByteArray& body)
{
    return send("PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}});
}

// The collection at url when it is a calendar; exists tells whether anything is there at all.
std::optional<QUrl> CalDavClient::calendarAt(const QUrl& url, bool& exists)
{
    const Reply reply = propfind(url, 0,
                                 "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop></d:propfind>");
    // Only a 404 says that the place is free. Another refusal, such as 405, leaves exists true,
    // and FindOrCreateCalendar then searches for calendars instead of making one here.
    exists = reply.status != 404;
    if (reply.status == 403)
        throw ESyncError("the server refused access to " + where(url) + " (403)");
    if (reply.status != 207)
        return std::nullopt;
    // The answer must describe the asked address itself; a calendar listed under another path
    // doesn't count.
    for (const DavResponse& r : parseMultistatus(reply.body, url).responses)
        if (r.calendar && withSlash(r.href) == withSlash(url.path(QUrl::FullyDecoded)))
            return url;
    return std::nullopt;
}

// Tries the given address first, then the well-known one on the same host. Returns nothing when
// neither leads to a calendar home.
std::optional<QUrl> CalDavClient::discoverHome(const QUrl& start)
{
    const QByteArray ask = "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
                           "<d:current-user-principal/><c:calendar-home-set/></d:prop></d:propfind>";
    for (QUrl url : {start, start.resolved(QUrl(QStringLiteral("/.well-known/caldav")))}) {
        // From the address to its principal to the principal's calendar home, following
        // redirects (which /.well-known gives) on the way.
        for (int step = 0, redirects = 0; step < 3 && redirects <= MaxRedirects;) {
            const Reply reply = propfind(url, 0, ask);
            // A redirect uses up no step, as it brings the search no nearer to the home. Five are
            // followed; a sixth raises the count to 6 and ends this start.
            if (reply.status >= 300 && reply.status < 400 && reply.location.isValid()) {
                url = reply.location;
                ++redirects;
                continue;
            }
            if (reply.status != 207)
                break;
            QString home, principal;
            for (const DavResponse& r : parseMultistatus(reply.body, url).responses) {
                // The last non-empty value among the responses wins; an empty one doesn't erase
                // it.
                home = r.home.isEmpty() ? home : r.home;
                principal = r.principal.isEmpty() ? principal : r.principal;
            }
            if (!home.isEmpty()) {
                url.setPath(withSlash(home));
                return url;
            }
            // A principal that is the address just asked would only give the same answer again, so
            // the search from this start ends.
            if (principal.isEmpty() || withSlash(principal) == withSlash(url.path(QUrl::FullyDecoded)))
                break;
            // Only the path changes, so after a redirect the search stays on the new host. For
            // example, "/" names the principal "/p/ann/" (step 1), and asking that one yields the
            // home.
            url.setPath(principal);
            ++step;
        }
    }
    return std::nullopt;
}

// Returns the given address if it is a calendar. If nothing is there, a calendar is made at it; if
// something else is, the home found from it is searched for one named "Quorvel", and failing that
// one is made below the home.
QUrl CalDavClient::FindOrCreateCalendar(const QUrl& given)
{
    QUrl url = given;
    url.setPath(withSlash(url.path(QUrl::FullyDecoded)));
    // The user name reaches the client through its constructor, so the returned URL carries no
    // user information.
    url.setUserInfo({});
    url.setFragment({});
    url.setQuery(QString());
    bool exists = true;
    if (const auto calendar = calendarAt(url, exists))
        return *calendar;

    QUrl target = url;
    if (exists) {
        const auto home = discoverHome(url);
        if (!home)
            throw ESyncError(where(url) + " is not a CalDAV calendar, and no calendars were found from it");
        const Reply reply = propfind(*home, 1,
                                     "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:displayname/>"
                                     "</d:prop></d:propfind>");
        if (reply.status != 207)
            throw ESyncError(where(*home) + " lists no calendars: " + StatusLine(reply.status));
        std::vector<QUrl> named;
        for (const DavResponse& r : parseMultistatus(reply.body, *home).responses)
            if (r.calendar && r.displayName == QLatin1String("Quorvel")) {
                named.push_back(*home);
                named.back().setPath(withSlash(r.href));
            }
        // With none found the code goes on to make one; several are refused below.
        if (named.size() == 1)
            return named.front();
        // Choosing one would leave the user's reminders split between them without a word.
        if (named.size() > 1) {
            std::string places;
            for (const QUrl& place : named)
                places += (places.empty() ? "" : ", ") + where(place);
            throw ESyncError(where(*home) + " holds " + std::to_string(named.size())
                             + " calendars named \"Quorvel\" (" + places + "): sync with one of them by its address");
        }
        // A home of "/cal/ann/" gives "/cal/ann/quorvel/". Its display name is set to "Quorvel" in
        // the request, so the next search from the same address finds it by that name.
        target = *home;
        target.setPath(withSlash(home->path(QUrl::FullyDecoded)) + QStringLiteral("quorvel/"));
    }
    const Reply made = send("MKCALENDAR", target,
                            "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
                            "<d:displayname>Quorvel</d:displayname><c:supported-calendar-component-set>"
                            "<c:comp name=\"VEVENT\"/></c:supported-calendar-component-set></d:prop></d:set>"
                            "</c:mkcalendar>");
    if (made.status != 201)
        throw ESyncError(where(given) + " is not a CalDAV calendar, and none could be made there: "
                         + StatusLine(made.status));
    return target;
}

// One request of depth 1 gives the collection itself and its direct members. The token and the
// list come from the same answer, so ChangesSince can go on from this state.
CollectionListing CalDavClient::List(const QUrl& collection)
{
    const Reply reply = propfind(collection, 1,
                                 "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/>"
                                 "<d:getcontenttype/><d:sync-token/></d:prop></d:propfind>");
    if (reply.status != 207)
        throw ESyncError(where(collection) + " cannot be listed: " + StatusLine(reply.status));
    const QString self = withSlash(collection.path(QUrl::FullyDecoded));
    CollectionListing listing;
    for (const DavResponse& r : parseMultistatus(reply.body, collection).responses) {
        if (withSlash(r.href) == self) {
            listing.syncToken = r.syncToken;
            continue;
        }
        // Leaves out sub-collections, entries without an ETag, which couldn't be written back
        // conditionally, and other file types. A missing content type is let through; startsWith
        // allows for parameters such as a charset behind the type.
        if (r.collection || r.etag.isEmpty()
            || (!r.contentType.isEmpty() && !r.contentType.startsWith(QLatin1String("text/calendar"))))
            continue;
        listing.resources.push_back({r.href, r.etag});
    }
    return listing;
}

// Returns nothing when the server can't tell the changes since this token, which isn't an error:
// List still gives the whole state. An empty change list, in contrast, means that nothing has
// changed.
std::optional<CollectionChanges> CalDavClient::ChangesSince(const QUrl& collection, const QString& token)
{
    const Reply reply = send("REPORT", collection,
                             "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + escaped(token)
                                 + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/>"
                                   "<d:getcontenttype/><d:resourcetype/></d:prop></d:sync-collection>",
                             {{"Depth", "0"}});
    // An unknown token is 403 or 409 (valid-sync-token); a server without the report says 4xx too.
    if (reply.status != 207)
        return std::nullopt;
    const Multistatus m = parseMultistatus(reply.body, collection);
    // Without a new token there would be no point to continue from next time, so the answer counts
    // as unusable.
    if (m.syncToken.isEmpty())
        return std::nullopt;
    const QString self = withSlash(collection.path(QUrl::FullyDecoded));
    CollectionChanges changes;
    changes.syncToken = m.syncToken;
    for (const DavResponse& r : m.responses) {
        if (withSlash(r.href) == self || r.collection)
            continue;
        // A removed resource is reported with a status of its own and no properties, so it must be
        // recognised before the ETag is asked for.
        if (r.status == 404)
            changes.deleted.push_back(r.href);
        else if (!r.etag.isEmpty()
                 && (r.contentType.isEmpty() || r.contentType.startsWith(QLatin1String("text/calendar"))))
            changes.changed.push_back({r.href, r.etag});
    }
    return changes;
}

// Reads the resources in batches: 250 hrefs make requests of 100, 100 and 50, and an empty list
// makes none. The first batch that fails throws, and what was read before it is dropped.
std::vector<FetchedResource> CalDavClient::Fetch(const QUrl& collection, const std::vector<QString>& hrefs)
{
    std::vector<FetchedResource> fetched;
    for (std::size_t first = 0; first < hrefs.size(); first += FetchBatch) {
        QByteArray body = "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                          "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
        for (std::size_t i = first; i < hrefs.size() && i < first + FetchBatch; ++i)
            body += "<d:href>" + escaped(QString::fromLatin1(encodedHref(hrefs[i]))) + "</d:href>";
        body += "</c:calendar-multiget>";
        const Reply reply = send("REPORT", collection, body, {{"Depth", "1"}});
        if (reply.status != 207)
            throw ESyncError("the calendar's events cannot be read from " + where(collection) + ": "
                             + StatusLine(reply.status));
        // Hrefs the server answers with a status of their own, such as 404 for one deleted
        // meanwhile, are skipped. The result may thus be shorter than hrefs and in another order:
        // match by href, not by position.
        for (const DavResponse& r : parseMultistatus(reply.body, collection).responses)
            if (r.status == 0 && !r.data.isEmpty())
                fetched.push_back({r.href, r.etag, r.data});
    }
    return fetched;
}

// The href is a decoded path, so it is set as such: a "%" in it is a real character and is encoded
// as "%25", not read as the start of an escape.
QUrl CalDavClient::at(const QUrl& collection, const QString& href) const
{
    QUrl url = collection;
    url.setPath(href, QUrl::DecodedMode);
    return url;
}

// An empty etag means a new resource: If-None-Match with "*" lets the server store it only where
// nothing exists yet. Otherwise If-Match demands that the resource is still the version the etag
// names.
WriteResult CalDavClient::Put(const QUrl& collection, const QString& href, const QByteArray& data, const QString& etag)
{
    std::vector<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "text/calendar; charset=utf-8"}};
    if (etag.isEmpty())
        headers.emplace_back("If-None-Match", "*");
    else
        headers.emplace_back("If-Match", etag.toUtf8());
    const Reply reply = send("PUT", at(collection, href), data, headers);
    // The condition failed because the server's copy is not what was expected. This is returned as
    // true in the first field and not thrown, so the caller can settle it as a conflict.
    if (reply.status == 412)
        return {true, {}};
    if (reply.status < 200 || reply.status > 299)
        throw ESyncError("the server refused to store " + where(at(collection, href)) + ": "
                         + StatusLine(reply.status));
    // The ETag is empty when the server's answer carried none.
    return {false, reply.etag};
}

// Deletes only the version named by etag, which must not be empty here, as this method has no case
// for a missing one. A 412 is returned as in Put.
WriteResult CalDavClient::Delete(const QUrl& collection, const QString& href, const QString& etag)
{
    const Reply reply = send("DELETE", at(collection, href), {}, {{"If-Match", etag.toUtf8()}});
    if (reply.status == 412)
        return {true, {}};
    // A 404 counts as done: the resource is already gone, which is what was wanted.
    if (reply.status != 404 && (reply.status < 200 || reply.status > 299))
        throw ESyncError("the server refused to delete " + where(at(collection, href)) + ": "
                         + StatusLine(reply.status));
    return {};
}

} // namespace Sync
