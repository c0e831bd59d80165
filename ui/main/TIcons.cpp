/*
 * Turns an icon name into a QIcon from the resources: one SVG file, or PNG files at three heights
 * when built with PNG icons.
 */
#include "ui/main/TIcons.h"

#include <QString>

QIcon TIcons::Named(const char* name)
{
#ifdef BREVON_PNG_ICONS
    QIcon icon;
    for (int height : { 16, 32, 64 })
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(height));
    return icon;
#else
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
#endif
}
