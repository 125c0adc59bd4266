#pragma once

#include <QLoggingCategory>

// What the shared views met and could not draw: a picture whose reader
// failed with more than "no picture". Off by default;
// QT_LOGGING_RULES="ondrel.views=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(viewsLog)
