// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateCups.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {
namespace {

// Runs a cupsd of its own as a child process and collects the documents printed to its one queue.
// The constructor calls start(), which picks a directory and a port, writes the configuration,
// launches cupsd, waits until the port answers and then adds the queue with lpadmin. A step that
// fails puts its reason into failure_, and running() is true only while that is empty. Each job
// passes through cupsd to the shell script in Backend, which stores it under its job number, and
// nextJob() waits for those files in the same order.
bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    // An empty set of permissions leaves the file with those it was created with.
    return !permissions || file.setPermissions(permissions);
}

// Root's cupsd runs its filters as "lp", which must reach the spool and the queue's PPD.
bool othersCanEnter(const QString& path)
{
    // Walks from the directory up to the root, since one closed level is enough to shut others
    // out: anything below a home directory with mode 0700 gives false. A path that stat cannot
    // read counts as closed too.
    for (QDir dir(path);; ) {
        struct stat info {};
        if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        if (dir.isRoot())
            return true;
        dir.cdUp();
    }
}

int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free one. The probe stops listening when it goes out of
    // scope, which leaves the port for cupsd to bind; a result of 0 tells start() that there was
    // none.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The device: writes the job's name, then the document, renamed into place once complete.
const char* const Backend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct quorvel-jobs "Unknown" "Quorvel test jobs"'
  exit 0
fi
dir=${DEVICE_URI#quorvel-jobs:}
printf '%s' "$3" > "$dir/job-$1.title" || exit 1
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$dir/job-$1.part" || exit 1
mv "$dir/job-$1.part" "$dir/job-$1.pdf"
)";

// A PDF printer with the paper and margins that Print to File uses, so both print the same
// page. CUPS makes the copies itself.
QByteArray ppd()
{
    // Nothing is printed with this object; it is only asked for the page layout that Qt gives a
    // PDF printer by default.
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    const QPageLayout layout = pdf.pageLayout();
    const QSizeF paper = layout.fullRect(QPageLayout::Point).size();
    const QRectF area = layout.paintRect(QPageLayout::Point);
    const QByteArray key = layout.pageSize().key().toLatin1();
    const QByteArray size = QByteArray::number(paper.width()) + ' ' + QByteArray::number(paper.height());
    // Qt measures down from the top edge, a PPD up from the bottom, so the vertical values are
    // flipped. On paper 800 points high, an area from 30 to 780 becomes 20 to 770.
    const QByteArray imageable = QByteArray::number(area.left()) + ' ' + QByteArray::number(paper.height() - area.bottom())
        + ' ' + QByteArray::number(area.right()) + ' ' + QByteArray::number(paper.height() - area.top());
    // The cupsFilter2 line takes CUPS's own PDF type at cost 0 with "-", meaning no further
    // program, so the backend receives a PDF. Only one paper size is declared, and every default
    // names the same key.
    return "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"QUORVEL.PPD\"\n"
           "*Manufacturer: \"Quorvel\"\n"
           "*Product: \"(Quorvel test printer)\"\n"
           "*ModelName: \"Quorvel test printer\"\n"
           "*ShortNickName: \"Quorvel test printer\"\n"
           "*NickName: \"Quorvel test printer\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n"
           "*ColorDevice: True\n"
           "*DefaultColorSpace: RGB\n"
           "*FileSystem: False\n"
           "*Throughput: \"1\"\n"
           "*cupsManualCopies: True\n"
           "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
           "*OpenUI *PageSize/Media Size: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: " + key + "\n"
           "*PageSize " + key + ": \"<</PageSize[" + size + "]>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion/Media Size: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: " + key + "\n"
           "*PageRegion " + key + ": \"<</PageSize[" + size + "]>>setpagedevice\"\n"
           "*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: " + key + "\n"
           "*ImageableArea " + key + ": \"" + imageable + "\"\n"
           "*DefaultPaperDimension: " + key + "\n"
           "*PaperDimension " + key + ": \"" + size + "\"\n";
}

// Returns an empty string on success and otherwise a message, which addQueue() puts into failure_.
QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // This is also false when the program could not be started at all, so both cases give the same
    // message.
    if (!process.waitForFinished(30000))
        return program + QStringLiteral(" did not finish");
    // The exit status comes first because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return QString();
}

} // namespace

PrivateCups::PrivateCups(const QString& parent)
{
    // start() can fail with cupsd already running, for example when lpadmin is refused. The
    // process is stopped then, but the object stays usable for failure(), and the directory
    // remains until the destructor.
    if (!start(parent) && cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        cupsd_.waitForFinished(10000);
    }
}

PrivateCups::~PrivateCups()
{
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();   // SIGTERM to its process id
        if (!cupsd_.waitForFinished(10000))
            cupsd_.kill();
    }
    // dir_ is empty if start() gave up before making the directory. The check matters, because
    // QDir takes an empty path as the current directory, which would then be deleted.
    if (!dir_.isEmpty())
        QDir(dir_).removeRecursively();
}

bool PrivateCups::start(const QString& parent)
{
    // Only the listed directories are searched. The sbin ones are often not in an ordinary user's
    // PATH.
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    if (cupsd.isEmpty()) {
        failure_ = QStringLiteral("no cupsd installed (Debian package cups-daemon)");
        return false;
    }
    // Checked before anything is created, so a missing tool is named plainly instead of showing up
    // later as a failed queue or an unreadable PDF.
    for (const char* tool : {"lpadmin", "pdftotext"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty()) {
            failure_ = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            return false;
        }
    }
    QDir().mkpath(parent);
    // Only root has this problem, because for other users the filters run as the user who owns the
    // directory. If root's parent lies below a closed directory, the temporary directory is used
    // instead.
    const QString base = (::getuid() == 0 && !othersCanEnter(parent)) ? QDir::tempPath() : parent;
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the real name is
    // read back from pattern afterwards.
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/cups-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        failure_ = QStringLiteral("cannot make a directory in %1").arg(base);
        return false;
    }
    dir_ = QFile::decodeName(pattern);

    const int port = freePort();
    if (port == 0) {
        failure_ = QStringLiteral("no free port on localhost");
        return false;
    }
    server_ = QStringLiteral("127.0.0.1:%1").arg(port);
    // Read by libcups when Qt first asks for printers, and by lpadmin.
    qputenv("CUPS_SERVER", server_.toLatin1());

    // dir_ and server_ must be set by now, since the configuration written here contains both.
    if (!writeFiles())
        return false;
    // Merged so that what cupsd writes to stderr is also in the readAll() used for the failure
    // message.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground. Otherwise it would detach, and cupsd_ would no longer
    // stand for the running scheduler when its state is asked or it is terminated.
    cupsd_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir_ + QStringLiteral("/cupsd.conf"),
                         QStringLiteral("-s"), dir_ + QStringLiteral("/cups-files.conf")});
    if (!cupsd_.waitForStarted(10000)) {
        failure_ = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
        return false;
    }
    // A started process is not yet listening, so the port is tried until it accepts. There are at
    // most 101 tries with 50 ms between them, which is 5 seconds of sleep plus up to 200 ms for
    // each try.
    for (int attempt = 0;; ++attempt) {
        if (cupsd_.state() == QProcess::NotRunning) {
            failure_ = QStringLiteral("cupsd stopped at once: ") + QString::fromLocal8Bit(cupsd_.readAll()).trimmed() + logTail();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (probe.waitForConnected(200))
            break;
        if (attempt == 100) {
            failure_ = QStringLiteral("cupsd does not answer on %1").arg(server_) + logTail();
            return false;
        }
        QThread::msleep(50);
    }
    // This has to come last, because lpadmin talks to the running scheduler.
    return addQueue();
}

bool PrivateCups::writeFiles()
{
    // These names hold when root starts cupsd; any other user replaces all three below.
    QString user = QStringLiteral("lp");
    QString groupName = QStringLiteral("lp");
    QString systemGroup = QStringLiteral("root");
    if (::getuid() != 0) {
        // cupsd refuses to run its filters as root, but as anyone else it runs them as itself.
        const passwd* pw = ::getpwuid(::getuid());
        const group* gr = ::getgrgid(::getgid());
        if (!pw || !gr) {
            failure_ = QStringLiteral("cannot name the current user and group");
            return false;
        }
        // The names are copied at once, as getpwuid and getgrgid return storage that later calls
        // may overwrite.
        user = QString::fromLocal8Bit(pw->pw_name);
        groupName = systemGroup = QString::fromLocal8Bit(gr->gr_name);
    }
    // mkpath also makes the levels in between, so bin exists, through bin/backend, before the
    // links are put into it. The directory from mkdtemp is open to its owner only until the chmod
    // below lets the filters' user in.
    const QDir dir(dir_);
    for (const char* sub : {"bin/backend", "spool/tmp", "cache", "state", "log", "ppd", "jobs"})
        dir.mkpath(QString::fromLatin1(sub));
    // Filters and the rest come from the system; the backend is ours.
    for (const char* sub : {"filter", "cgi-bin", "daemon", "notifier", "monitor", "driver"})
        QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(sub), dir.filePath(QStringLiteral("bin/") + QString::fromLatin1(sub)));
    ::chmod(QFile::encodeName(dir_).constData(), 0755);

    const QByteArray d = QFile::encodeName(dir_);
    // ServerBin points at our own bin, which is how cupsd finds the quorvel-jobs backend there
    // while the linked directories supply the system's filters. Everything cupsd writes goes below
    // dir_, so removing that directory removes it all.
    const QByteArray files = "Printcap " + d + "/state/printcap\n"
                             "User " + user.toLocal8Bit() + "\n"
                             "Group " + groupName.toLocal8Bit() + "\n"
                             "SystemGroup " + systemGroup.toLocal8Bit() + "\n"
                             "ServerRoot " + d + "\n"
                             "StateDir " + d + "/state\n"
                             "CacheDir " + d + "/cache\n"
                             "ServerBin " + d + "/bin\n"
                             "DataDir /usr/share/cups\n"
                             "RequestRoot " + d + "/spool\n"
                             "TempDir " + d + "/spool/tmp\n"
                             "AccessLog " + d + "/log/access_log\n"
                             "ErrorLog " + d + "/log/error_log\n"
                             "PageLog " + d + "/log/page_log\n";
    const QByteArray conf = "Listen " + server_.toLatin1() + "\n"
                            "Browsing Off\n"
                            "LogLevel info\n"
                            "WebInterface No\n"
                            "DefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow 127.0.0.1\n  </Limit>\n</Policy>\n";
    // Without execute rights for others cupsd runs the backend as root, which may write the jobs.
    if (!writeFile(dir.filePath(QStringLiteral("cups-files.conf")), files)
        || !writeFile(dir.filePath(QStringLiteral("cupsd.conf")), conf)
        || !writeFile(dir.filePath(QStringLiteral("queue.ppd")), ppd())
        || !writeFile(dir.filePath(QStringLiteral("bin/backend/quorvel-jobs")), Backend,
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        failure_ = QStringLiteral("cannot write the configuration into %1").arg(dir_);
        return false;
    }
    return true;
}

bool PrivateCups::addQueue()
{
    const QString lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // it would ask for encryption. The device URI carries the jobs directory, which the backend
    // gets back by cutting off the "quorvel-jobs:" prefix.
    QString error = run(lpadmin, {QStringLiteral("-h"), server_, QStringLiteral("-p"), Queue, QStringLiteral("-E"),
                                  QStringLiteral("-v"), QStringLiteral("quorvel-jobs:") + dir_ + QStringLiteral("/jobs"),
                                  QStringLiteral("-P"), dir_ + QStringLiteral("/queue.ppd")});
    // Makes the queue the default destination, which the tests rely on when they look at the
    // printer offered first. It runs only if the queue was added, so the first error is the one
    // reported.
    if (error.isEmpty())
        error = run(lpadmin, {QStringLiteral("-h"), server_, QStringLiteral("-d"), Queue});
    if (!error.isEmpty()) {
        failure_ = QStringLiteral("cannot add the queue: ") + error + logTail();
        return false;
    }
    return true;
}

QString PrivateCups::logTail() const
{
    QFile log(dir_ + QStringLiteral("/log/error_log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // Keeps the last three lines: of five, mid(2) is taken, and with fewer than three the start is
    // held at 0.
    return QStringLiteral(" (error_log: ") + QString::fromLocal8Bit(lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(" | ")) + u')';
}

std::optional<QueuedJob> PrivateCups::nextJob()
{
    // Counts on cupsd numbering the jobs from 1 in its fresh spool: the first call waits for
    // job-1, the second for job-2. The number moves on even when the wait fails, and a job that
    // nobody collects puts later calls one behind.
    const QString stem = QStringLiteral("%1/jobs/job-%2").arg(dir_).arg(++jobs_);
    for (int waited = 0; waited < 60000; waited += 20) {
        // The backend writes the title first and renames the document to .pdf last, so once this
        // name exists both files are complete.
        if (QFile::exists(stem + QStringLiteral(".pdf"))) {
            QFile title(stem + QStringLiteral(".title"));
            title.open(QIODevice::ReadOnly);
            return QueuedJob{stem + QStringLiteral(".pdf"), QString::fromUtf8(title.readAll())};
        }
        // Events are processed between the checks so that Qt work still pending in this process
        // can go on. 3000 rounds of 20 ms make about a minute before giving up.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return std::nullopt;
}

} // namespace TestSupport
