// The companion site of the tests: tests/companion/record_server.py on a free port of 127.0.0.1,
// which records each request line, answers as its mode says and notes what it served.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

class RecordServer {
public:
    RecordServer();
    ~RecordServer();
    // Starts it; empty, or why it could not.
    QString Start();
    void Stop();
    bool Running() const { return process_.state() == QProcess::Running; }
    int Port() const { return port_; }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // The request lines received ("GET /soft/Quorvel.aspx?T=G 0"), in order.
    QStringList Requests() const;
    // When each request arrived, on the monotonic clock in milliseconds (as
    // a started QElapsedTimer's msecsSinceReference), with its method and path ("GET
    // /soft/Quorvel.aspx?T=G").
    QList<std::pair<qint64, QString>> Arrivals() const;
    // The answers given, by mode (see record_server.py).
    QStringList Served() const;
    void ClearLog();
    // How the server answers the next page requests; empty for the plain page.
    void SetMode(const QString& mode);

private:
    QProcess process_;
    QString logPath_;
    int port_ = 0;
};
