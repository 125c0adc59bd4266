#pragma once

#include "platform/UserError.h"

#include <QString>

// A meeting's Markdown saved to a file of the user's choosing.
namespace MeetingExport {

// A write that did not happen; the text names the file and the reason.
class ExportError : public UserError {
public:
    using UserError::UserError;
};

// The name the save dialog suggests: the title (or "Untitled meeting" when it
// is empty) and ".md", with "/" made "-" and control characters made spaces
// so that it names one file, cut to the 255 bytes a file name may have. The
// meeting's title itself is not changed.
QString suggestedFileName(const QString& title);

// Writes `markdown` as UTF-8 to `path` through a temporary file that then
// replaces it, so that a failed write leaves no file and no half-written one.
// Throws ExportError.
void save(const QString& markdown, const QString& path);

} // namespace MeetingExport
