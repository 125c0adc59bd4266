#pragma once

#include "claude/APIKeyStore.h"

// Key-store settings for a test suite: a keyring entry of its own, in the
// session collection, and never a key from the environment.
inline APIKeyStore::Options testKeyOptions(const QString& suite)
{
    APIKeyStore::Options options;
    options.service = QStringLiteral("com.corvath.ondrel.") + suite;
    options.collection = QStringLiteral("session");
    options.environmentVariable = QStringLiteral("ONDREL_") + suite.toUpper() + QStringLiteral("_NO_SUCH_KEY");
    return options;
}
