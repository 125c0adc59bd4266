#pragma once

// Where a file stands with its text. Stored in `files.text_state` as these
// numbers, so the values never change.
enum class TextState : int {
    // Its kind has text to read (a document, a picture) and it has not been read yet.
    Waiting = 0,
    // Its text is stored as passages.
    Stored = 1,
    // It has no text: its kind has none, or reading found none.
    None = 2,
    // Reading or storing its text failed.
    Failed = 3,
};
