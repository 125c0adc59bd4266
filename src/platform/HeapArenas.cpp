/*
 * Caps and counts the C library's malloc arenas; the cap is one per reported core, and two at
 * least, since the core count may come back as 0.
 */
#include "HeapArenas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <malloc.h>

namespace HeapArenas {

int most()
{
    return std::max(2, int(std::thread::hardware_concurrency()));
}

bool limit()
{
    return ::mallopt(M_ARENA_MAX, most()) == 1;
}

int count()
{
    // The heap describes itself only as XML: one <heap nr="..."> per arena.
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = ::open_memstream(&text, &size);
    if (!stream)
        return 0;
    const bool described = ::malloc_info(0, stream) == 0;
    // Closing the stream is what makes text and size valid to read.
    std::fclose(stream);
    int heaps = 0;
    if (described) {
        for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
            ++heaps;
    }
    std::free(text);
    return heaps;
}

} // namespace HeapArenas
