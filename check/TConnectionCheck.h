#pragma once

#include "link/TUsbReport.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class TControllerSession;

// The connection explained: what the USB stacks found and what opening the adapter gave, the
// adapter's firmware, the controller's answers and its telemetry, and the link's last events,
// each line marked good, warning or fault with what to do. It reads what the link, the session
// and the log already keep and sends nothing. No widget: the window and brevonctl doctor show
// the same lines.
class TConnectionCheck {
public:
    enum class TMark { Good, Warning, Fault };

    struct TLine {
        // A stable English key: "search" (the stacks' search), "usb" (one device), "adapter",
        // "controller", "telemetry", "frames", "answers".
        QString topic;
        TMark mark = TMark::Good;
        QString text;  // what was found
        QString todo;  // what to do, one line; empty when nothing is to be done
    };

    // How far back the telemetry rate is measured.
    static constexpr int kRateWindowMs = 3000;
    static constexpr int kEventLines = 50;

    explicit TConnectionCheck(const TControllerSession& session);

    // Notes the telemetry count now, for the rate; call it at each refresh.
    void Sample();
    // The lines as things stand now.
    std::vector<TLine> Lines() const;
    // The link's last events, oldest first (the log's brevon.link and brevon.usb lines).
    QStringList Events() const;

    // The lines as text, one a line with its mark, and as JSON.
    static QString Text(const std::vector<TLine>& lines, const QStringList& events);
    static QJsonObject Json(const std::vector<TLine>& lines, const QStringList& events);
    static QString MarkText(TMark mark);
    static const char* MarkKey(TMark mark);

    // The worst mark of the lines.
    static TMark Worst(const std::vector<TLine>& lines);
    // The line of one USB device.
    static TLine DeviceLine(const TUsbDeviceSeen& device);

private:
    void UsbLines(std::vector<TLine>& lines) const;
    void AdapterLines(std::vector<TLine>& lines) const;
    void ControllerLines(std::vector<TLine>& lines) const;
    double FramesPerSecond() const;

    const TControllerSession& FSession;
    std::deque<std::pair<int64_t, uint32_t>> FSamples; // session time, frames handled
};
