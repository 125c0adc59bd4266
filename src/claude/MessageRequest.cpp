/*
 * Builds the JSON body of one Messages API request from the fields of MessageRequest. json sets
 * model, max_tokens and messages, adds each optional member only when its field is set, and marks
 * the body as streamed when asked. usesServerSideFallback decides the model-dependent "fallbacks"
 * member.
 */
#include "MessageRequest.h"

bool MessageRequest::usesServerSideFallback() const
{
    // A prefix match, so any model name that begins with either of the two prefixes counts.
    return model.startsWith(QStringLiteral("claude-opus-5")) || model.startsWith(QStringLiteral("claude-fable-5"));
}

JSONValue MessageRequest::json(bool stream) const
{
    JSONValue body = JSONValue::object({
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("messages"), JSONValue::Array(messages.begin(), messages.end())},
    });
    if (system) {
        // When caching is on, the system text goes as a one-element array holding a text block
        // with an ephemeral cache_control; otherwise it goes as a plain string.
        if (cacheSystemPrompt) {
            body.set(QStringLiteral("system"),
                     JSONValue::array({JSONValue::object({
                         {QStringLiteral("type"), QStringLiteral("text")},
                         {QStringLiteral("text"), *system},
                         {QStringLiteral("cache_control"), JSONValue::object({{QStringLiteral("type"), QStringLiteral("ephemeral")}})},
                     })}));
        } else {
            body.set(QStringLiteral("system"), *system);
        }
    }
    if (!tools.isEmpty())
        body.set(QStringLiteral("tools"), JSONValue::Array(tools.begin(), tools.end()));
    // Effort and output schema share one "output_config" object, which is left out when neither is
    // set.
    if (effort || outputSchema) {
        JSONValue config = JSONValue::object();
        if (effort)
            config.set(QStringLiteral("effort"), *effort);
        if (outputSchema)
            config.set(QStringLiteral("format"), JSONValue::object({
                                                     {QStringLiteral("type"), QStringLiteral("json_schema")},
                                                     {QStringLiteral("schema"), *outputSchema},
                                                 }));
        body.set(QStringLiteral("output_config"), config);
    }
    if (thinkingDisplay)
        body.set(QStringLiteral("thinking"), JSONValue::object({
                                                 {QStringLiteral("type"), QStringLiteral("adaptive")},
                                                 {QStringLiteral("display"), *thinkingDisplay},
                                             }));
    if (stream)
        body.set(QStringLiteral("stream"), true);
    // Added for every model that usesServerSideFallback accepts, whether or not the body streams.
    if (usesServerSideFallback())
        body.set(QStringLiteral("fallbacks"), QStringLiteral("default"));
    return body;
}
