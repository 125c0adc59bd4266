#pragma once

#include <QList>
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

// One of the maker's other applications, as the About window lists it.
struct Product {
    QString name;
    QString platforms;
    QString tagline;
    QString badge;
    QString symbol;
    QUrl url;
};
// The maker's other applications, in a fixed order.
const QList<Product>& products();
// The maker's web domain, as the Updates section names it.
QString webDomain();
} // namespace CorvathSuite
