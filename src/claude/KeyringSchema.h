#pragma once

// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

// The keyring schema of the API key item: found by service and account alone,
// so an item made by another keyring tool with the same attributes is found too.
const SecretSchema* apiKeySchema();
