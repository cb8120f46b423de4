/*
 * Runs the Python server as a child process and exchanges data with it through files named after
 * one log path: requests in the log itself, arrival times, served answers and the mode in files
 * with a suffix. Start reads the port from the child's first line, so Port and Address mean
 * something only after it has returned an empty string. The readers open their file anew on each
 * call.
 */
#include "tests/support/RecordServer.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// A file that does not exist yet reads as no lines. Skipping empty parts drops the piece after the
// final newline.
QStringList Lines(const QString& path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// The process id and the object's address keep the files of parallel runs, and of several servers
// in one run, apart.
RecordServer::RecordServer()
    : logPath_(QDir::temp().filePath(QStringLiteral("vexilda-requests-%1-%2.log")
                                         .arg(getpid())
                                         .arg(reinterpret_cast<quintptr>(this))))
{
}

RecordServer::~RecordServer()
{
    // The child must be gone first, or it could write the files again after they are removed.
    Stop();
    ClearLog();
    QFile::remove(logPath_ + ".mode");
}

QString RecordServer::Start()
{
    process_.start(QStringLiteral("python3"), {QStringLiteral(VEXILDA_RECORD_SERVER), logPath_,
                                               logPath_ + ".mode", logPath_ + ".served"});
    if (!process_.waitForStarted())
        return process_.errorString();
    QString ready;
    // The line may come in pieces. The loop ends at its newline, when the child exits, or after
    // ten seconds without output.
    while (!ready.endsWith('\n') && process_.waitForReadyRead(10000))
        ready += QString::fromLatin1(process_.readAllStandardOutput());
    process_.waitForFinished(0);
    if (!ready.startsWith(QStringLiteral("ready ")))
        return "the server did not start: " +
               QString::fromLocal8Bit(process_.readAllStandardError());
    // "ready 8080" followed by a newline loses its first six characters and the newline, which
    // leaves 8080.
    port_ = ready.mid(6).trimmed().toInt();
    return {};
}

void RecordServer::Stop()
{
    process_.kill();
    process_.waitForFinished();
}

QStringList RecordServer::Requests() const { return Lines(logPath_); }
QStringList RecordServer::Served() const { return Lines(logPath_ + ".served"); }

QList<std::pair<qint64, QString>> RecordServer::Arrivals() const
{
    QList<std::pair<qint64, QString>> arrivals;
    for (const QString& line : Lines(logPath_ + ".times")) {
        // Splits at the first blank only: "1234.7 GET /a" gives 1234, the fraction cut off, and
        // "GET /a".
        const qsizetype space = line.indexOf(' ');
        arrivals.append({qint64(line.left(space).toDouble()), line.mid(space + 1)});
    }
    return arrivals;
}

void RecordServer::ClearLog()
{
    // The mode file stays, so clearing between steps does not change how the server answers.
    QFile::remove(logPath_);
    QFile::remove(logPath_ + ".times");
    QFile::remove(logPath_ + ".served");
}

void RecordServer::SetMode(const QString& mode)
{
    QFile file(logPath_ + ".mode");
    if (mode.isEmpty()) {
        file.remove();
        return;
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(mode.toLatin1());
}
