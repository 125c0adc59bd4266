#pragma once

#include <cstdint>
#include <optional>

// What a file's headers tell without the file being read whole: the pixel
// size of a picture or movie, the length of a sound or movie, the pages of a PDF.
struct HeaderFacts {
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<double> duration;
    std::optional<int64_t> pages;

    bool operator==(const HeaderFacts&) const = default;
};
