#pragma once

#include <QString>

#include <gtest/gtest.h>

// A disk that fills: a tmpfs of 64 KiB (or as many as asked), mounted in a user and mount namespace of its own, so a
// test sees what the program does when a write finds no room. A test that needs one runs
// itself again inside such a namespace: outside, Folder() is empty and RunThisTestInside starts
// the run; inside, Folder() names the mounted disk.
class TSmallDisk {
public:
    struct TRun {
        bool available = false; // false: this machine gives no such namespace
        int code = -1;          // the inner run's exit code: 0 when the test passed in it
        QString output;         // what it printed
    };

    static QString Folder();
    static TRun RunThisTestInside(int kib = 64);
    // Writes a file on the disk until no byte more fits; false if the disk never filled.
    static bool Fill();
};

// At the top of a test that needs the small disk: outside it, runs the test again inside a disk
// of `kib` KiB, reports how that went and returns; inside, lets the test go on.
#define BREVON_RUN_ON_SMALL_DISK(kib)                                                           \
    if (TSmallDisk::Folder().isEmpty()) {                                                      \
        const TSmallDisk::TRun run = TSmallDisk::RunThisTestInside(kib);                       \
        if (!run.available)                                                                    \
            GTEST_SKIP() << "no user and mount namespaces here for a small full disk";         \
        EXPECT_EQ(run.code, 0) << run.output.toStdString();                                    \
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test")))                \
            << run.output.toStdString();                                                       \
        return;                                                                                \
    }
