// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A careful CalDAV client (RFC 4791, RFC 6578) on QtNetwork: every write carries its
// precondition, every answer is bounded, and plain HTTP goes to this machine only.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QNetworkReply;

namespace Sync {

// A sync that cannot go on: what() is one line for the user naming what failed.
class ESyncError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A server answer of 401: the password is missing or wrong.
class EAuthenticationError : public ESyncError {
public:
    using ESyncError::ESyncError;
};

// No server answer may be larger; a hostile or broken server gets no further.
constexpr qint64 MaxResponseBytes = 64 * 1024 * 1024;

// One resource of a collection: its path on the server (decoded) and its ETag.
struct Resource {
    QString href;
    QString etag;
};

struct FetchedResource {
    QString href;
    QString etag;
    QByteArray data;   // the iCalendar text
};

// What changed in a collection since a sync token: changed resources, and the hrefs deleted.
struct CollectionChanges {
    std::vector<Resource> changed;
    std::vector<QString> deleted;
    QString syncToken;
};

struct CollectionListing {
    std::vector<Resource> resources;
    QString syncToken;   // empty when the server offers no sync-collection report
};

// The outcome of a conditional write: done with the new ETag (empty when the server did not
// give one), or refused with 412 because the server's copy is not the one expected.
struct WriteResult {
    bool preconditionFailed = false;
    QString etag;
};

class CalDavClient {
public:
    // password is asked for when the server first wants one; nullopt when none can be given.
    CalDavClient(QString user, std::function<std::optional<QString>()> password);

    // Throws ESyncError for a URL this client does not talk to (plain HTTP to another host).
    static void CheckUrl(const QUrl& url);

    // The calendar collection at url, else the one named "Quorvel" found from url by discovery
    // (/.well-known/caldav, current-user-principal, calendar-home-set), else a new one made
    // there with MKCALENDAR. The URL ends with a slash.
    QUrl FindOrCreateCalendar(const QUrl& url);

    // Every calendar resource of the collection, with its sync token.
    CollectionListing List(const QUrl& collection);
    // What changed since the token; nullopt when the server no longer knows it (or offers no
    // such report), so that a full listing is needed.
    std::optional<CollectionChanges> ChangesSince(const QUrl& collection, const QString& token);
    // The resources' data (calendar-multiget); those that are gone are left out.
    std::vector<FetchedResource> Fetch(const QUrl& collection, const std::vector<QString>& hrefs);

    // PUT with If-Match: etag, or If-None-Match: * when etag is empty.
    WriteResult Put(const QUrl& collection, const QString& href, const QByteArray& data, const QString& etag);
    // DELETE with If-Match: etag. A resource already gone counts as done.
    WriteResult Delete(const QUrl& collection, const QString& href, const QString& etag);

    // The password the server was given, once it asked for one.
    const std::optional<QString>& PasswordGiven() const { return password_; }

private:
    struct Reply {
        int status = 0;
        QByteArray body;
        QString etag;
        QUrl location;
    };
    Reply send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
               const std::vector<std::pair<QByteArray, QByteArray>>& headers = {});
    Reply propfind(const QUrl& url, int depth, const QByteArray& body);
    std::optional<QUrl> calendarAt(const QUrl& url, bool& exists);
    std::optional<QUrl> discoverHome(const QUrl& url);
    QUrl at(const QUrl& collection, const QString& href) const;

    QNetworkAccessManager network_;
    QString user_;
    std::function<std::optional<QString>()> askPassword_;
    std::optional<QString> password_;
};

// The server's failure status as one line ("the server answered 500 Internal Server Error").
std::string StatusLine(int status);

} // namespace Sync
