#include "settings/TLogRing.h"

#include <algorithm>
#include <utility>

TLogRing& TLogRing::Instance()
{
    // Never destroyed: a thread may still log while the program's statics go away.
    static TLogRing* ring = new TLogRing;
    return *ring;
}

TLogRing::TLogRing()
    : FEntries(kCapacity)
{
}

void TLogRing::Add(const char* category, QString line)
{
    // The category's text is made outside the lock; the swap hands the dropped line's strings
    // out of it, so that they are freed after it is released.
    TEntry entry { QString::fromLatin1(category), std::move(line) };
    {
        std::lock_guard lock(FLock);
        std::swap(FEntries[size_t(FNext)], entry);
        FNext = (FNext + 1) % kCapacity;
        if (FCount < kCapacity)
            ++FCount;
        ++FAdded;
    }
}

QStringList TLogRing::Lines() const
{
    return Lines(QStringList(), -1);
}

QStringList TLogRing::Lines(const QString& categoryPrefix, int last) const
{
    return Lines(QStringList { categoryPrefix }, last);
}

QStringList TLogRing::Lines(const QStringList& categoryPrefixes, int last) const
{
    auto matches = [&categoryPrefixes](const QString& category) {
        if (categoryPrefixes.isEmpty())
            return true;
        for (const QString& prefix : categoryPrefixes)
            if (category.startsWith(prefix)
                && (category.size() == prefix.size() || category.at(prefix.size()) == u'.'))
                return true;
        return false;
    };
    QStringList lines;
    std::lock_guard lock(FLock);
    // From the newest back, then turned round: `last` bounds the walk.
    const int first = (FNext - FCount + kCapacity) % kCapacity;
    for (int i = FCount - 1; i >= 0 && (last < 0 || lines.size() < last); --i) {
        const TEntry& entry = FEntries[size_t((first + i) % kCapacity)];
        if (matches(entry.category))
            lines.append(entry.line);
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

quint64 TLogRing::Added() const
{
    std::lock_guard lock(FLock);
    return FAdded;
}

void TLogRing::Clear()
{
    std::vector<TEntry> dropped(kCapacity);
    {
        std::lock_guard lock(FLock);
        FEntries.swap(dropped);
        FNext = 0;
        FCount = 0;
        FAdded = 0;
    }
}
