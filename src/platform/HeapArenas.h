#pragma once

// The C library's heap gives each new thread an arena of its own, up to eight
// per core. Every arena keeps the pieces still in use inside its pages, and
// handing freed memory back (malloc_trim) can return only whole free pages:
// after a burst of work on many threads (indexing) dozens of arenas stay,
// each holding about a megabyte the process no longer needs. No more threads
// than cores run at once, so one arena per core keeps them from waiting on
// each other's heap and leaves far less behind.
namespace HeapArenas {

// The most arenas the process's threads share: one per core.
int most();

// Caps the arenas at most(). Called first thing in main(), before any thread
// is started: arenas made before it stay. False where the heap is not the C
// library's own (under a sanitizer) and refuses the cap.
bool limit();

// How many arenas the C library's heap has made so far (for tests).
int count();

} // namespace HeapArenas
