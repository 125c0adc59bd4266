/*
 * Builds the libsecret schema of the API key item once, as a function-local static, and hands
 * every caller the address of that one object.
 */
#include "KeyringSchema.h"

const SecretSchema* apiKeySchema()
{
    static const SecretSchema keySchema = {
        "com.corvath.ondrel.APIKey",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &keySchema;
}
