// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CUPS scheduler for the tests only: its own configuration, spool, cache and logs in a
// directory of its own, its own port on localhost, and one queue whose device writes each
// job to a file. Started and stopped by the test process, never the machine's own.

#include <QProcess>
#include <QString>

#include <optional>

namespace TestSupport {

struct QueuedJob {
    QString file;    // the document as it left the queue, a PDF
    QString title;   // the job's name on the queue
};

class PrivateCups {
public:
    static inline const QString Queue = QStringLiteral("Office");

    // Starts cupsd in a new directory under parent; on failure, failure() says why.
    explicit PrivateCups(const QString& parent);
    // Stops cupsd by its process id and removes its directory.
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool running() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    // host:port, for CUPS_SERVER.
    const QString& server() const { return server_; }

    // Waits until the next job has left the queue; nullopt after a long wait.
    std::optional<QueuedJob> nextJob();

private:
    bool start(const QString& parent);
    bool writeFiles();
    bool addQueue();
    QString logTail() const;

    QString dir_;
    QString spool_;   // where the filters, which run as another user when root starts cupsd, can read
    QString server_;
    QString failure_;
    QProcess cupsd_;
    int jobs_ = 0;
};

} // namespace TestSupport
