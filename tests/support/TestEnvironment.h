/*
 * Sets an environment variable for one scope; the constructor saves whether it existed and its
 * value, and the destructor restores that.
 */
#pragma once

#include "support/Waiting.h"

#include <QByteArray>
#include <QTest>

// An environment variable set for the life of the object, then restored.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // A variable that was unset before is removed, not left empty.
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};
