#pragma once

#include <QString>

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
