#pragma once

#include <QSet>
#include <QString>

// Words of a request that never say what is looked for ("find", "my",
// "files", "where's"...): the request parser drops them from its keywords,
// and the transcript's question test and the library retriever leave them
// out too, so that all three agree on what a content word is.
namespace QueryStopWords {

// The 102 words, lower case, built once.
const QSet<QString>& words();

} // namespace QueryStopWords
