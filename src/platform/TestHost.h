#pragma once

#include <QtGlobal>

// Test-host mode: the process runs under a test harness that sets
// "XCTestConfigurationFilePath" (any value). Then the application works on an
// in-memory library and starts no update check, onboarding, indexing or
// meeting reload. Read from the environment at every call.
namespace TestHost {
inline bool isActive() { return qEnvironmentVariableIsSet("XCTestConfigurationFilePath"); }
} // namespace TestHost
