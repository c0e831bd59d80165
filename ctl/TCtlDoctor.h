#pragma once

class QTextStream;
class TControllerSession;

// brevonctl doctor: the connection check's lines for a script or a support call. Waits for the
// adapter and the controller as long as the time-out allows, measures the telemetry for two
// seconds when the controller answers, and prints the lines (or JSON).
class TCtlDoctor {
public:
    static constexpr int kSampleMs = 2000;

    // The exit code: 0 when the controller answers, 1 on a fault of the adapter or its USB
    // connection, 3 when no controller answered.
    static int Run(TControllerSession& session, int timeoutMs, bool json, QTextStream& out);
};
