// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real processes of the program in the test's scratch directory, the user played through its
// test hook: started and left running, or run to their end.

#include "UiTestSupport.h"

#include "Common/Gui/InstanceLock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <filesystem>
#include <map>
#include <memory>

namespace TestSupport {

struct Ended {
    int code = -1;   // -1 when it did not end by itself
    QString said;    // what its test hook wrote
};

class ProgramTest : public UiTest {
protected:
    std::unique_ptr<QProcess> start(const QString& script, const QStringList& args = {},
                                    const std::map<QString, QString>& environment = {})
    {
        QProcessEnvironment env = ProgramEnvironment(script);
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        program->setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program->start(QStringLiteral(QUORVEL_EXE), args);
        EXPECT_TRUE(program->waitForStarted());
        return program;
    }

    // Waits for a started program to end by itself.
    static Ended finish(QProcess& program)
    {
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        const int code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return {code, QString::fromUtf8(program.readAllStandardOutput())};
    }

    Ended run(const QString& script, const QStringList& args = {}, const std::map<QString, QString>& environment = {})
    {
        return finish(*start(script, args, environment));
    }

    // Waits until the program has written a line starting with prefix.
    static bool waitForLine(QProcess& program, QString& seen, const QString& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            seen += QString::fromUtf8(program.readAllStandardOutput());
            for (const QString& line : seen.split(u'\n'))
                if (line.startsWith(prefix))
                    return true;
            if (program.state() != QProcess::Running)
                return false;
            program.waitForReadyRead(100);
        }
        return false;
    }

    std::filesystem::path lockFile() const { return dir_.path() / ".Quorvdat.Dat.lock"; }
    std::filesystem::path socketFile() const
    {
        const QString data = QString::fromStdString((dir_.path() / Common::DataFileName).string());
        return Gui::InstanceLock::socketFileFor(data).toStdString();
    }

    // The holder has its lock and its socket before it shows anything.
    bool waitForLock() const
    {
        for (int i = 0; i < 300; ++i) {
            if (std::filesystem::exists(lockFile()) && std::filesystem::exists(socketFile()))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Kills it, as a crash would.
    static void end(QProcess& program)
    {
        program.kill();
        program.waitForFinished();
    }

    // Ends it as logging out would.
    static Ended stop(QProcess& program)
    {
        program.terminate();
        return finish(program);
    }
};

} // namespace TestSupport
