/*
 * Reads a datalog text file through a fixed-size buffer of its own, with the file opened
 * unbuffered. Open resets all state, checks the file, and reads past blank lines and comments to
 * the header. Next then returns rows in order, skipping comments, malformed rows, too-long lines
 * and rows going back in time; skips are counted and the first few are kept. Every kIndexStep-th
 * good row is indexed with its offset, line and times, and SeekTime uses this index to restart or
 * read on to the first row at or after an instant. That row is held for the next call of Next.
 */
#include "datalog/TDatalogReader.h"

#include "files/TUserFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "settings/Gettext.h"

namespace {

// The UTF-8 byte-order mark, passed over once when it opens the file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

// The buffer is never smaller than kMinBufferSize, whatever size the caller asks for.
TDatalogReader::TDatalogReader(std::size_t bufferSize)
    : FBuffer(std::max(bufferSize, kMinBufferSize))
{
}

bool TDatalogReader::Open(const QString& path)
{
    // Every field is reset, so a reader can be opened again on another file without keeping
    // anything from the last one.
    FFile.close();
    FFailure = fcNone;
    FFormatError = TDatalogFormat::erNone;
    FSystemError.clear();
    FBegin = FEnd = 0;
    FBufferOffset = 0;
    FAtEnd = FReadFailed = FDiscarding = false;
    FLine = FLineSeen = FRowIndex = FSkipped = FCommentCount = 0;
    FLastTime = -1;
    FPending.reset();
    FIndex.clear();
    FFirstSkips.clear();
    FComments.clear();

    const QFileInfo info(path);
    if (!info.exists()) {
        FFailure = fcMissing;
        return false;
    }
    if (info.isDir()) {
        FFailure = fcDirectory;
        return false;
    }
    // A non-empty refusal text from TUserFile means the file cannot be read, and that text becomes
    // the error.
    FSystemError = TUserFile::Refusal(path);
    if (!FSystemError.isEmpty()) {
        FFailure = fcUnreadable;
        return false;
    }
    FFile.setFileName(path);
    // Unbuffered: the reader's own buffer is the only one.
    if (!FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        FFailure = fcUnreadable;
        FSystemError = FFile.errorString();
        return false;
    }
    FFileSize = FFile.size();
    // The first fill must succeed before the byte-order mark can be looked for.
    if (!Fill()) {
        FFailure = fcUnreadable;
        return false;
    }
    // Spreadsheet programs put a byte-order mark before UTF-8 text.
    if (std::string_view(FBuffer.data(), FEnd).substr(0, kByteOrderMark.size()) == kByteOrderMark)
        FBegin = kByteOrderMark.size();

    for (;;) {
        std::string_view line;
        const TLine got = ReadLine(line);
        // Only complete or too-long lines are counted, because end and error deliver no line.
        if (got == lnLine || got == lnTooLong)
            ++FLine;
        switch (got) {
        case lnEnd:
            return FailFormat(TDatalogFormat::erEmpty);
        case lnError:
            FFailure = fcUnreadable;
            return false;
        // A too-long line before the header may only be a comment, and only its first buffer-full
        // is kept. Anything else means the header cannot be found.
        case lnTooLong:
            if (TDatalogFormat::Classify(line) != TDatalogFormat::lkComment)
                return FailFormat(TDatalogFormat::erHeader);
            NoteComment(line);
            continue;
        case lnLine:
            break;
        }
        switch (TDatalogFormat::Classify(line)) {
        case TDatalogFormat::lkBlank:
            continue;
        case TDatalogFormat::lkComment:
            if (const TDatalogFormat::TError e = TDatalogFormat::CheckComment(line))
                return FailFormat(e);
            NoteComment(line);
            continue;
        case TDatalogFormat::lkHeader:
            // The header's line is marked as seen, so every line after it is fresh to ReadRow.
            FLineSeen = FLine;
            return true;
        // A data row before any header is a header error.
        case TDatalogFormat::lkRow:
            return FailFormat(TDatalogFormat::erHeader);
        }
    }
}

// Closing the file makes Next return false from then on.
bool TDatalogReader::FailFormat(TDatalogFormat::TError error)
{
    FFailure = fcFormat;
    FFormatError = error;
    FFile.close();
    return false;
}

QString TDatalogReader::ErrorText() const
{
    switch (FFailure) {
    case fcNone:
        break;
    case fcMissing:
        return _("The file does not exist.");
    case fcDirectory:
        return _("It is a folder, not a file.");
    case fcUnreadable:
        return FSystemError;
    case fcFormat:
        return TGettext::Translate(TDatalogFormat::ErrorText(FFormatError));
    }
    // With no failure at opening, a read that broke off partway through is still reported, with
    // the system's reason.
    if (FReadFailed)
        return _("The file could not be read to its end: %1").arg(FSystemError);
    return {};
}

// Moves the unread bytes to the front and adds the dropped count to FBufferOffset, keeping it the
// file offset of the buffer's first byte. It then reads as much as fits behind them. For example,
// with FBegin 100 and FEnd 160, 60 bytes move to 0 and FBufferOffset grows by 100. A read of 0
// bytes marks the end of the file.
bool TDatalogReader::Fill()
{
    if (FBegin > 0) {
        std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
        FBufferOffset += qint64(FBegin);
        FEnd -= FBegin;
        FBegin = 0;
    }
    const qint64 n = FFile.read(FBuffer.data() + FEnd, qint64(FBuffer.size() - FEnd));
    if (n < 0) {
        FSystemError = FFile.errorString();
        return false;
    }
    if (n == 0)
        FAtEnd = true;
    FEnd += std::size_t(n);
    return true;
}

// While a too-long line is being discarded, drops bytes up to and including the next newline,
// refilling as needed. The end of the file also ends the discarding. It returns false only when a
// read fails.
bool TDatalogReader::PassOverLongLine()
{
    while (FDiscarding) {
        const char* start = FBuffer.data() + FBegin;
        if (const void* nl = std::memchr(start, '\n', FEnd - FBegin)) {
            FBegin = std::size_t(static_cast<const char*>(nl) - FBuffer.data()) + 1;
            FDiscarding = false;
        } else if (FAtEnd) {
            FBegin = FEnd;
            FDiscarding = false;
        } else {
            FBegin = FEnd;
            if (!Fill())
                return false;
        }
    }
    return true;
}

TDatalogReader::TLine TDatalogReader::ReadLine(std::string_view& line)
{
    // The rest of a line too long for the buffer goes unread.
    if (!PassOverLongLine())
        return lnError;
    for (;;) {
        const char* start = FBuffer.data() + FBegin;
        if (const void* nl = std::memchr(start, '\n', FEnd - FBegin)) {
            const char* end = static_cast<const char*>(nl);
            line = std::string_view(start, std::size_t(end - start));
            FBegin = std::size_t(end - FBuffer.data()) + 1;
            return lnLine;
        }
        if (FAtEnd) {
            if (FBegin == FEnd)
                return lnEnd;
            // The last line, without its line end (a recording cut short).
            line = std::string_view(start, FEnd - FBegin);
            FBegin = FEnd;
            return lnLine;
        }
        // The buffer is full, starts at a line's beginning, and holds no newline, so the line is
        // longer than the buffer. Its first buffer-full is returned and the rest is discarded on
        // the next call.
        if (FBegin == 0 && FEnd == FBuffer.size()) {
            line = std::string_view(start, FEnd);
            FBegin = FEnd;
            FDiscarding = true;
            return lnTooLong;
        }
        // Otherwise more bytes are read behind the partial line, which Fill first moves to the
        // front.
        if (!Fill())
            return lnError;
    }
}

void TDatalogReader::NoteSkip(int64_t line, TDatalogFormat::TError error, int column)
{
    ++FSkipped;
    // Every skip is counted, but only the first kKeptSkips are described.
    if (FFirstSkips.size() < std::size_t(kKeptSkips))
        FFirstSkips.push_back({ line, error, column });
}

// Keeps the first kKeptComments comments without the leading comment character, one following
// space and a trailing carriage return. Each is tied to its line and to the index of the row
// before it, which is -1 before the first row.
void TDatalogReader::NoteComment(std::string_view text)
{
    ++FCommentCount;
    if (FComments.size() >= std::size_t(kKeptComments))
        return;
    text.remove_prefix(1);
    if (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    FComments.push_back({ FLine, FRowIndex - 1, std::string(text) });
}

bool TDatalogReader::ReadRow(TDatalogRow& row)
{
    for (;;) {
        // A row's place in the file is where its line begins, past the rest of a long line.
        if (!PassOverLongLine()) {
            FReadFailed = true;
            return false;
        }
        // The offset is taken before the line is read, so an index entry points at the start of
        // its row's line.
        const qint64 offset = Position();
        std::string_view line;
        const TLine got = ReadLine(line);
        if (got == lnEnd)
            return false;
        if (got == lnError) {
            FReadFailed = true;
            return false;
        }
        ++FLine;
        // A line read again after a seek was counted the first time.
        const bool fresh = FLine > FLineSeen;
        FLineSeen = std::max(FLineSeen, FLine);
        const TDatalogFormat::TLineKind kind = TDatalogFormat::Classify(line);
        if (kind == TDatalogFormat::lkComment) {
            if (fresh)
                NoteComment(line);
            continue;
        }
        // A too-long line that is not a comment is skipped as erLongLine with no column. Comments
        // are noted first, even when too long.
        if (got == lnTooLong) {
            if (fresh)
                NoteSkip(FLine, TDatalogFormat::erLongLine, -1);
            continue;
        }
        // Blank lines and any further header lines are passed over without counting as skips.
        if (kind != TDatalogFormat::lkRow)
            continue;
        int column = -1;
        if (const TDatalogFormat::TError e = TDatalogFormat::ParseRow(line, row, &column)) {
            if (fresh)
                NoteSkip(FLine, e, column);
            continue;
        }
        // Rows may not go back in time, though equal times are allowed.
        if (row.timeMs < FLastTime) {
            if (fresh)
                NoteSkip(FLine, TDatalogFormat::erTimeBackwards, 0);
            continue;
        }
        // An entry is added only when the row index reaches the next multiple of kIndexStep, so
        // rows read again after a seek add no duplicates. With a step of 100, rows 0, 100 and 200
        // get entries. Each entry keeps the time of the row before, so FLastTime can be restored.
        if (FRowIndex == int64_t(FIndex.size()) * kIndexStep)
            FIndex.push_back({ offset, FLine, FRowIndex, row.timeMs, FLastTime });
        FLastTime = row.timeMs;
        return true;
    }
}

bool TDatalogReader::Next(TDatalogRow& row)
{
    // A row held by SeekTime is handed out first and is counted only now.
    if (FPending) {
        row = *FPending;
        FPending.reset();
        ++FRowIndex;
        return true;
    }
    if (!FFile.isOpen() || !ReadRow(row))
        return false;
    ++FRowIndex;
    return true;
}

// Empties the buffer and sets the line count, row index and last time to what they were just
// before the entry's row. The line is set one lower because ReadRow counts a line before using it.
bool TDatalogReader::RestartAt(const TIndexEntry& entry)
{
    if (!FFile.seek(entry.offset)) {
        FSystemError = FFile.errorString();
        FReadFailed = true;
        return false;
    }
    FBufferOffset = entry.offset;
    FBegin = FEnd = 0;
    FAtEnd = FDiscarding = false;
    FLine = entry.line - 1;
    FRowIndex = entry.rowIndex;
    FLastTime = entry.timeBefore;
    return true;
}

bool TDatalogReader::SeekTime(int64_t timeMs)
{
    if (!FFile.isOpen() || FReadFailed)
        return false;
    if (FPending) {
        // A row found by the last seek: passed over when it is earlier, else read again.
        if (FPending->timeMs < timeMs)
            ++FRowIndex;
        FPending.reset();
    }
    // The last entry earlier than the instant: rows of equal times may run across entries.
    const auto after = std::lower_bound(
        FIndex.begin(), FIndex.end(), timeMs,
        [](const TIndexEntry& e, int64_t t) { return e.timeMs < t; });
    // For example, with entries at 0, 1000 and 2000 ms, an instant of 1500 uses the entry at 1000.
    // An instant of 1000 uses the entry at 0.
    if (after != FIndex.begin()) {
        const TIndexEntry& entry = *std::prev(after);
        // Ahead of the reading, from where it stands; otherwise from the entry.
        const bool readOn = FLastTime < timeMs && entry.rowIndex <= FRowIndex;
        if (!readOn && !RestartAt(entry))
            return false;
    } else if (!FIndex.empty()) {
        if (!RestartAt(FIndex.front()))
            return false;
    }
    TDatalogRow row;
    // Rows before the instant are passed over and counted in FRowIndex. The first row at or after
    // it is held in FPending and counted when Next hands it out.
    while (ReadRow(row)) {
        if (row.timeMs >= timeMs) {
            FPending = row;
            return true;
        }
        ++FRowIndex;
    }
    // Reaching the end without such a row is success unless a read failed.
    return !FReadFailed;
}
