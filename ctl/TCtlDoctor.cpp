/*
 * Runs the doctor command. It connects with the given time-out and samples the connection check
 * once. While the controller answers, it samples again every kStepMs for kSampleMs. It then prints
 * the check's lines and events as text or indented JSON, and turns the outcome into an exit code.
 */
#include "ctl/TCtlDoctor.h"

#include "check/TConnectionCheck.h"
#include "ctl/TCtlCommand.h"
#include "session/TControllerSession.h"

#include <QJsonDocument>
#include <QTextStream>

namespace {

// With kSampleMs at 2000, the loop runs at waited 0, 250, … 1750, which gives eight samples after
// the first.
constexpr int kStepMs = 250;

} // namespace

int TCtlDoctor::Run(TControllerSession& session, int timeoutMs, bool json, QTextStream& out)
{
    TConnectionCheck check(session);
    const bool answering = session.Connect(timeoutMs) == TControllerSession::TResult::Ok;
    check.Sample();
    for (int waited = 0; answering && waited < kSampleMs; waited += kStepMs) {
        session.Pause(kStepMs);
        check.Sample();
    }
    const std::vector<TConnectionCheck::TLine> lines = check.Lines();
    const QStringList events = check.Events();
    if (json)
        out << QJsonDocument(TConnectionCheck::Json(lines, events)).toJson(QJsonDocument::Indented);
    else
        out << TConnectionCheck::Text(lines, events);
    out.flush();
    if (answering)
        return TCtlCommand::exOk;
    // Without an answer, a Fault on the usb or adapter topic means the link itself failed
    // (exFailed). Any other silence is exNoAnswer.
    for (const TConnectionCheck::TLine& line : lines)
        if (line.mark == TConnectionCheck::TMark::Fault
            && (line.topic == QLatin1String("usb") || line.topic == QLatin1String("adapter")))
            return TCtlCommand::exFailed;
    return TCtlCommand::exNoAnswer;
}
