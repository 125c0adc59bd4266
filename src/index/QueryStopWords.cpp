/*
 * Builds, on its first call, the fixed set of request words that name nothing sought, and gives
 * every later caller a reference to that same set.
 */
#include "QueryStopWords.h"

const QSet<QString>& QueryStopWords::words()
{
    // A function-local static is initialized once, by the lambda, and the language makes that
    // first initialization thread-safe when several threads call at once.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "a",         "an",      "the",    "find",     "show",       "me",        "my",      "mine",
            "all",       "any",     "some",   "file",     "files",      "that",      "which",   "with",
            "has",       "have",    "had",    "contains", "containing", "contain",   "about",   "for",
            "of",        "in",      "on",     "to",       "from",       "is",        "are",     "was",
            "were",      "where",   "i",      "get",      "give",       "look",      "looking", "search",
            "searching", "open",    "please", "can",      "you",        "what",      "whats",   "saved",
            "got",       "called",  "named",  "it",       "its",        "those",     "these",   "there",
            "one",       "ones",    "stuff",  "thing",    "things",     "our",       "we",      "do",
            "did",       "does",    "and",    "or",       "at",         "by",        "this",    "be",
            "been",      "need",    "want",   "wanted",   "where's",    "something", "items",   "item",
            "copy",      "version", "kind",   "type",     "related",    "regarding", "around",  "like",
            "just",      "also",    "out",    "up",       "could",      "would",     "should",  "know",
            "remember",  "think",   "maybe",  "list",     "see",        "into",
        };
        QSet<QString> set;
        // Lookups in the set are exact and case-sensitive, so a word matches an entry only when it
        // is spelled in the same lower case.
        for (const char* word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    // The reference stays valid until program exit.
    return words;
}
