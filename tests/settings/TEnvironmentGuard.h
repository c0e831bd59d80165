#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <clocale>
#include <map>
#include <string>

// Keeps what gettext reads from the process, the language variables and the LC_MESSAGES locale,
// and puts it back when destroyed, so that a test can start the program's translation as under
// another environment.
class TEnvironmentGuard {
public:
    using TVariables = std::map<std::string, QByteArray>;

    TEnvironmentGuard()
#ifdef LC_MESSAGES
        : messagesLocale_(std::setlocale(LC_MESSAGES, nullptr))
#endif
    {
        for (const char* name : kNames) {
            if (qEnvironmentVariableIsSet(name))
                saved_[name] = qgetenv(name);
        }
    }

    ~TEnvironmentGuard()
    {
        Clear();
        for (const auto& [name, value] : saved_)
            qputenv(name.c_str(), value);
#ifdef LC_MESSAGES
        std::setlocale(LC_MESSAGES, messagesLocale_.c_str());
#endif
    }

    TEnvironmentGuard(const TEnvironmentGuard&) = delete;
    TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

    // The language variables and the LC_MESSAGES locale as a program started with `variables`
    // has them: the others unset, and the locale they name, or "C" when it is not installed.
    static void Start(const TVariables& variables)
    {
        Clear();
        for (const auto& [name, value] : variables)
            qputenv(name.c_str(), value);
#ifdef LC_MESSAGES // Windows has none: the catalogs follow the variables alone
        if (std::setlocale(LC_MESSAGES, "") == nullptr)
            std::setlocale(LC_MESSAGES, "C");
#endif
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    static void Clear()
    {
        for (const char* name : kNames)
            qunsetenv(name);
    }

    std::string messagesLocale_;
    TVariables saved_;
};
