/*
 * Registers itself as the desktop handler for each given scheme, records every URL open receives
 * in urls, and unregisters on destruction.
 */
#include "support/CaughtLinks.h"

#include <QDesktopServices>

CaughtLinks::CaughtLinks(const QStringList& schemes) : schemes_(schemes)
{
    for (const QString& scheme : schemes_)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

CaughtLinks::~CaughtLinks()
{
    for (const QString& scheme : schemes_)
        QDesktopServices::unsetUrlHandler(scheme);
}

void CaughtLinks::open(const QUrl& url)
{
    urls.append(url);
}
