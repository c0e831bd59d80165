/*
 * Starts the program. Command-line handling in TProgramStart may finish the run before any window
 * exists, with its own exit code. Otherwise a Qt application is created, and the start-up object
 * runs it with the USB transport factory and the history file.
 */
#include "link/UsbTransports.h"
#include "protocol/TFixedTexts.h"
#include "settings/Gettext.h"
#include "settings/TProgramStart.h"
#include "ui/main/TApplicationStart.h"

#include <QApplication>

int main(int argc, char** argv)
{
    const TProgramStart program(
        { QStringLiteral("brevon"), QLatin1String(TFixedTexts::AppVersion),
          N_("Sets up and watches the Orbel controller of a natural-gas conversion kit through "
             "the KORVEL-CONNECT USB adapter.") },
        argc, argv);
    if (program.Finished())
        return program.ExitCode();
    QApplication app(argc, argv);
    TApplicationStart start(&MakeUsbTransports);
    start.HistoryFile = program.HistoryFile();
    return start.Run(app);
}
