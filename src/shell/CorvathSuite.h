#pragma once

#include <QString>
#include <QUrl>

// The maker's fixed addresses and the version text shown in the About window
// and the Help menu.
namespace CorvathSuite {
// "<version> (<build>)" from the application's version and build number
// (the application properties "version" and "build"); "?" for a part that is
// missing or not text.
QString appVersion();
// A mail link to the feedback address whose subject names the product and version.
QUrl feedbackURL();
QUrl productURL();
QUrl supportURL();
QUrl privacyURL();
QUrl termsURL();
QUrl homeURL();
} // namespace CorvathSuite
