#pragma once

#include "index/Indexer.h"

// The indexer tests run over the real folder scanner and content extraction.
inline IndexerSources indexerTestSources() { return IndexerSources::standard(); }
