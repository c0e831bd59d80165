/*
 * Plays back a datalog against the caller's clock, in two phases. Begin, Scan and Finish read the
 * file through once to count its rows and take the first and last row times. Finish then seeks
 * back to the start, so the same reader feeds playback. During playback, FNext holds the next row
 * to hand out and FPositionMs is the log time reached. Play, Pause, SetSpeed and Advance move that
 * position by the caller's elapsed clock times the speed, and Advance hands out each row the
 * position has reached.
 */
#include "datalog/TDatalogReplay.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "settings/Gettext.h"

bool TDatalogReplay::Open(const QString& path)
{
    return Begin(path) && Finish();
}

bool TDatalogReplay::Begin(const QString& path)
{
    FError.clear();
    FNext.reset();
    FPlaying = false;
    FScanning = false;
    FRows = 0;
    if (!FReader.Open(path)) {
        FError = FReader.ErrorText();
        return false;
    }
    FScanning = true;
    return true;
}

bool TDatalogReplay::Scan(int64_t maxRows)
{
    if (!FScanning)
        return false;
    TDatalogRow row;
    for (int64_t n = 0; n < maxRows; ++n) {
        if (!FReader.Next(row))
            return FScanning = false;
        // The first row read sets the start and each row read moves the end, so EndMs is the last
        // row's time in file order.
        if (FRows++ == 0)
            FStartMs = row.timeMs;
        FEndMs = row.timeMs;
    }
    return true;
}

bool TDatalogReplay::Finish()
{
    // Scan(INT64_MAX) returns only at the end of the file. It returns false at once if Begin
    // failed or the scan is already over.
    while (Scan(INT64_MAX)) {
    }
    if (FReader.ReadFailed()) {
        FError = FReader.ErrorText();
        return false;
    }
    if (FRows == 0) {
        FError = _("The log holds no readable row.");
        return false;
    }
    // Takes the reader back to the first row and loads it into FNext, paused, so the next Advance
    // hands it out.
    Seek(FStartMs, 0);
    return true;
}

double TDatalogReplay::ScanShare() const
{
    const qint64 size = FReader.FileSize();
    // For example, 3000 bytes read of 12000 gives 0.25. An empty or unknown size counts as fully
    // read.
    return size > 0 ? std::min(1.0, double(FReader.Position()) / double(size)) : 1.0;
}

QString TDatalogReplay::ErrorText() const
{
    // A read failure during playback leaves FError empty, so the reader's own text is used then.
    return FError.isEmpty() && FReader.ReadFailed() ? FReader.ErrorText() : FError;
}

void TDatalogReplay::ReadNext()
{
    TDatalogRow row;
    if (FReader.Next(row))
        FNext = row;
    else
        FNext.reset();
}

void TDatalogReplay::Play(int64_t nowMs)
{
    if (FPlaying)
        return;
    // Playing again after the last row starts over from the first row.
    if (AtEnd())
        Seek(FStartMs, nowMs);
    FPlaying = true;
    FLastNowMs = nowMs;
}

void TDatalogReplay::Pause(int64_t nowMs)
{
    if (!FPlaying)
        return;
    // The time played up to now counts; its rows go out at the next Advance.
    Advance(nowMs, {});
    FPlaying = false;
}

void TDatalogReplay::SetSpeed(int speed, int64_t nowMs)
{
    if (std::find(std::begin(kSpeeds), std::end(kSpeeds), speed) == std::end(kSpeeds))
        return;
    // The time played so far counts at the old speed.
    Advance(nowMs, {});
    FSpeed = speed;
}

void TDatalogReplay::Seek(int64_t timeMs, int64_t nowMs)
{
    timeMs = std::clamp(timeMs, FStartMs, FEndMs);
    if (!FReader.SeekTime(timeMs)) {
        FNext.reset();
        FPlaying = false;
        return;
    }
    ReadNext();
    // The position lands on the row found, so that row is due at once. If no row is found, the
    // position is the end.
    FPositionMs = FNext ? FNext->timeMs : FEndMs;
    FLastNowMs = nowMs;
}

int TDatalogReplay::Advance(int64_t nowMs, const TShow& show)
{
    if (FPlaying) {
        // A clock that went back gives 0. A clock 2000 ms ahead is cut to 500 ms, which at speed 4
        // moves the position 2000 ms of log time.
        const int64_t step = std::clamp<int64_t>(nowMs - FLastNowMs, 0, kMaxStepMs);
        FPositionMs = std::min(FPositionMs + step * FSpeed, FEndMs);
    }
    FLastNowMs = nowMs;
    int shown = 0;
    // A pause gathers the time played without showing: what it leaves due goes out next time.
    if (!show)
        return shown;
    while (FNext && FNext->timeMs <= FPositionMs) {
        show(*FNext);
        ++shown;
        ReadNext();
    }
    // With nothing left to read, playing stops; Play then restarts from the start.
    if (!FNext)
        FPlaying = false;
    return shown;
}
