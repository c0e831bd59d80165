/*
 * Runs the current gtest case again as a child process under unshare, in its own user and mount
 * namespace, with a tmpfs of the asked size mounted on a fresh temporary folder. It then reports
 * the child's exit code and output. The folder's path reaches the child through an environment
 * variable that Folder reads, so Folder is empty in the parent and names the mount in the child.
 * Fill writes zeros there until a write comes up short.
 */
#include "TSmallDisk.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The same name is set in the child's environment and expanded as a shell variable inside the
// mount command.
constexpr char kVariable[] = "BREVON_SMALL_DISK";
// The exit code of the script when the disk could not be mounted.
constexpr int kNoMount = 99;

} // namespace

QString TSmallDisk::Folder()
{
    return qEnvironmentVariable(kVariable);
}

TSmallDisk::TRun TSmallDisk::RunThisTestInside(int kib)
{
    TRun run;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Gives a "Suite.Name" filter, so the child runs only this one test.
    const QString filter = QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                       QString::fromUtf8(info->name()));
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    const QString disk = QDir(dir.path()).filePath(QStringLiteral("disk"));
    QDir().mkpath(disk);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kVariable), disk);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // In the script, $0 is this test binary and $1 is the filter. exec makes the binary's exit
    // code the child's exit code.
    process.start(QStringLiteral("unshare"),
                  { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs -o size=%3k tmpfs \"$%1\" || exit %2; "
                                   "exec \"$0\" --gtest_filter=\"$1\"")
                        .arg(QString::fromLatin1(kVariable))
                        .arg(kNoMount)
                        .arg(kib),
                    QCoreApplication::applicationFilePath(), filter });
    if (!process.waitForStarted(10000) || !process.waitForFinished(100000))
        return run;
    run.output = QString::fromLocal8Bit(process.readAll());
    // A crash or signal gives -1, so it cannot pass as 0.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // unshare itself fails (no namespaces for this user) or the mount does.
    run.available = run.code != kNoMount && !run.output.contains(QStringLiteral("unshare:"));
    return run;
}

bool TSmallDisk::Fill()
{
    QFile fill(QDir(Folder()).filePath(QStringLiteral("fill")));
    // Unbuffered, so a full disk shows up at the write that hit it.
    if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, '\0');
    // 4096 blocks of 4096 bytes make 16 MiB, far more than a 64 KiB disk holds.
    for (int i = 0; i < 4096; ++i) // up to 16 MiB
        if (fill.write(block) != block.size())
            return true;
    return false;
}
