#pragma once

#include <vector>

namespace FineMarks {
// The grey as a picture read at `across` × `down` pixels would hold it: a
// copy halved, or read from a small file, holds less detail than its
// grey's pixels, and a sharper original would differ from it along every
// fine line. Reduced to that size and made the grey's size again, as the
// reading made the copy's.
std::vector<float> asIfRead(const std::vector<float>& grey, int across, int down);
} // namespace FineMarks
