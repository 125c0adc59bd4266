/*
 * Checks KnownSource's fixed table of 21 services, with their hosts, aliases and agent names, and
 * how the table matches hosts and their subdomains. It also checks DownloadSource::classify, which
 * turns a download's where-from entries and optional agent name into a known source's id, a "web:"
 * id for an unknown site, or no id. webAddresses and webHost are the filters it relies on. Last,
 * it checks the title, symbol, equality and hashing of a DownloadSource built from an id.
 */
#include "index/DownloadSource.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
// Wraps a UTF-8 literal as an engaged optional, so the case table can write expected ids and
// agents briefly.
std::optional<QString> some(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(KnownSource, TableHasItsRowsInOrderAndFortySevenHosts)
{
    QStringList ids;
    qsizetype hosts = 0;
    for (const KnownSource& source : KnownSource::all()) {
        ids.append(source.id);
        hosts += source.hosts.size();
        for (const QString& host : source.hosts) {
            EXPECT_EQ(host, host.toLower()) << host.toStdString();
            EXPECT_FALSE(host.startsWith(q("www."))) << host.toStdString();
            EXPECT_FALSE(host.isEmpty());
        }
        for (const QString& alias : source.aliases)
            EXPECT_EQ(alias, alias.toLower());
        EXPECT_EQ(KnownSource::byID().value(source.id), source);
    }
    EXPECT_EQ(ids, list({"gmail",    "drive",    "chatgpt", "claude", "canva", "x",        "slack",
                         "whatsapp", "github",   "dropbox", "notion", "figma", "outlook",  "telegram",
                         "discord",  "linkedin", "icloud",  "zoom",   "mail",  "messages", "airdrop"}));
    // 47 hosts across 21 rows: a change to the table must update both counts.
    EXPECT_EQ(hosts, 47);
    EXPECT_EQ(KnownSource::byID().size(), 21);
    const auto& drive = KnownSource::byID()[q("drive")];
    EXPECT_EQ(drive.title, q("Google Drive"));
    EXPECT_EQ(drive.symbol, q("externaldrive.fill"));
    EXPECT_EQ(drive.agents, list({"Google Drive"}));
    EXPECT_EQ(drive.aliases, list({"google drive", "gdrive", "drive", "google docs"}));
    // Agent names keep their case as written.
    EXPECT_EQ(KnownSource::byID()[q("airdrop")].agents, list({"sharingd", "AirDrop"}));
    EXPECT_EQ(KnownSource::byID()[q("gmail")].hosts,
              list({"mail.google.com", "mail-attachment.googleusercontent.com"}));
}

TEST(KnownSource, MatchesHostsAndTheirSubdomains)
{
    struct Case {
        const char* host;
        const char* id; // nullptr: no match
    };
    const Case cases[] = {
        {"mail.google.com", "gmail"},
        {"MAIL.GOOGLE.COM", "gmail"},
        {"WWW.Dropbox.COM", "dropbox"},
        {"dl.dropboxusercontent.com", "dropbox"},
        {"files.slack.com", "slack"},
        {"chat.openai.com", "chatgpt"},
        {"t.me", "telegram"},
        {"notgithub.com", nullptr}, // ends with the letters, not the domain
        {"github.com.example.net", nullptr},
        {"google.com", nullptr},
        {"www.", nullptr},
        {"", nullptr},
        // The gmail attachment host also ends with the drive row's general
        // user-content domain: the longer host wins.
        {"mail-attachment.googleusercontent.com", "gmail"},
        {"a.mail-attachment.googleusercontent.com", "gmail"},
        {"lh3.googleusercontent.com", "drive"},
        {"doc-0s-48-docs.googleusercontent.com", "drive"},
    };
    for (const Case& c : cases) {
        // Both sides become optional ids, so a missing match prints as nullopt rather than failing
        // on a null pointer.
        const auto source = KnownSource::match(q(c.host));
        EXPECT_EQ(source ? std::optional<QString>(source->id) : std::nullopt,
                  c.id ? std::optional<QString>(q(c.id)) : std::nullopt)
            << c.host;
    }
}

TEST(DownloadSource, ClassifiesDownloads)
{
    struct Case {
        const char* what;
        QStringList whereFroms;
        std::optional<QString> agent;
        std::optional<QString> id;
    };
    // The explicit length keeps the NUL inside the host.
    const QString urlWithNul = QString::fromUtf8("https://exa\0mple.org/", 21);
    const QList<Case> cases{
        {"a mail message address does not count",
         list({"https://files.slack.com/x.pdf", "message:%3C1234@example.com%3E"}), std::nullopt,
         some("slack")},
        {"the referrer is searched first",
         list({"https://cdn.example.net/file.pdf", "https://app.slack.com/client/T1"}), std::nullopt,
         some("slack")},
        {"then the download address", list({"https://files.slack.com/f.pdf", "https://unknown.example.org/"}),
         std::nullopt, some("slack")},
        {"capitals and www", list({"HTTPS://WWW.DROPBOX.COM/s/abc/file.zip"}), std::nullopt, some("dropbox")},
        {"gmail attachment over drive's user content",
         list({"https://mail-attachment.googleusercontent.com/attachment/u/0/?ui=2"}), std::nullopt,
         some("gmail")},
        {"agent in any case with spaces", {}, some("  sLaCk \n"), some("slack")},
        {"airdrop agent", {}, some("sharingd"), some("airdrop")},
        {"zoom agent", {}, some("zoom.us"), some("zoom")},
        {"unknown agent", {}, some("Some Browser"), std::nullopt},
        {"blank agent", {}, some("   "), std::nullopt},
        {"nothing at all", {}, std::nullopt, std::nullopt},
        {"a known agent beats an unknown site", list({"https://example.org/x"}), some("Slack"),
         some("slack")},
        // Anyone can write a where-from: only web addresses count.
        {"a known host in another scheme", list({"ftp://files.slack.com/a.zip"}), std::nullopt, std::nullopt},
        {"a share named like a known host", list({"smb://github.com/share/x.zip"}), std::nullopt, std::nullopt},
        {"a local file", list({"file:///etc/passwd"}), std::nullopt, std::nullopt},
        {"a script", list({"javascript:alert(document.cookie)"}), std::nullopt, std::nullopt},
        {"a share as referrer of a web download",
         list({"https://files.example.org/x.zip", "smb://github.com/share"}), std::nullopt,
         some("web:files.example.org")},
        {"other schemes of unknown hosts", list({"ftp://files.example.org/x", "mailto:someone@example.org"}),
         std::nullopt, std::nullopt},
        {"unparsable strings", list({"", "https://exa mple.com/", "http://%zz/"}), std::nullopt,
         std::nullopt},
        {"an unknown https site", list({"https://www.Example.org/download/file.zip"}), std::nullopt,
         some("web:example.org")},
        {"the same site over http", list({"http://example.org/"}), std::nullopt, some("web:example.org")},
        {"only one www is removed", list({"https://www.www.example.org/"}), std::nullopt,
         some("web:www.example.org")},
        {"spaces and tabs are trimmed", list({" \thttps://example.org/x\t "}), std::nullopt,
         some("web:example.org")},
        {"a line break is not", list({"https://example.org/x\n"}), std::nullopt, std::nullopt},
        {"a NUL makes no URL", QStringList{urlWithNul}, std::nullopt, std::nullopt},
        {"web ids come from the search order",
         list({"https://first.example.org/f", "https://second.example.net/page"}), std::nullopt,
         some("web:second.example.net")},
        {"a URL without host is skipped", list({"https:///nohost", "https://site.example/"}), std::nullopt,
         some("web:site.example")},
        {"a host that is only www names no site", list({"https://www./x"}), std::nullopt, std::nullopt},
        {"international names are kept encoded", list({"https://bücher.example/x"}), std::nullopt,
         some("web:xn--bcher-kva.example")},
    };
    // Each case is labelled by its description, so a failure names the case.
    for (const Case& c : cases)
        EXPECT_EQ(DownloadSource::classify(c.whereFroms, c.agent), c.id) << c.what;
}

TEST(DownloadSource, WebAddressesKeepOnlyHttpAndHttpsEntriesUnchanged)
{
    // Entries are kept in order and unchanged, spaces and capitals included, while every other
    // scheme and the unparsable host with a space are dropped.
    EXPECT_EQ(DownloadSource::webAddresses(list({"file:///etc/passwd", " https://app.slack.com/c ",
                                                 "smb://github.com/share", "javascript:alert(1)",
                                                 "HTTP://Example.org/x", "message:%3C1@x%3E", "https://exa mple.com/",
                                                 "ftp://example.org/"})),
              list({" https://app.slack.com/c ", "HTTP://Example.org/x"}));
    EXPECT_TRUE(DownloadSource::webAddresses({}).isEmpty());
}

TEST(DownloadSource, ClassifierSurvivesBrokenInput)
{
    // The inputs are invalid UTF-8, an emoji scheme and host, a combining accent, 20000 characters
    // with no scheme, a 300-letter host label and a right-to-left override before a URL.
    const QStringList broken{QString::fromUtf8("https://ex\xff\xfe.com/"),
                             q("👋🏽://🇫🇷/"),
                             q("e\u0301://x"),
                             QString(20000, QLatin1Char('a')),
                             q("https://") + QString(300, QLatin1Char('b')) + q(".com/"),
                             q("\u202ehttps://example.org")};
    for (const QString& text : broken)
        EXPECT_NO_THROW(DownloadSource::classify({text}, QString::fromUtf8("\xff", 1)));
    const auto id = DownloadSource::classify(broken, std::nullopt);
    // Together, these inputs may give no id or a "web:" id, but never a known source's id.
    EXPECT_TRUE(!id || id->startsWith(q("web:"))) << id.value_or(QString()).toStdString();
}

TEST(DownloadSource, WebHostOfHttpAndHttpsOnly)
{
    EXPECT_EQ(DownloadSource::webHost(QUrl(q("https://Example.COM/x"))), q("example.com"));
    EXPECT_EQ(DownloadSource::webHost(QUrl(q("http://www.example.com:8080/x"))), q("www.example.com"));
    EXPECT_EQ(DownloadSource::webHost(QUrl(q("ftp://example.com/x"))), std::nullopt);
    // A URL with an empty host gives no host.
    EXPECT_EQ(DownloadSource::webHost(QUrl(q("https:///x"))), std::nullopt);
    EXPECT_EQ(DownloadSource::webHost(QUrl(q("mailto:a@example.com"))), std::nullopt);
    EXPECT_EQ(DownloadSource::webHost(QUrl()), std::nullopt);
}

TEST(DownloadSource, TitleSymbolAndIdentity)
{
    // A known id takes its title and symbol from its row in the table.
    const DownloadSource gmail{q("gmail")};
    ASSERT_TRUE(gmail.known());
    EXPECT_EQ(gmail.known()->id, q("gmail"));
    EXPECT_EQ(gmail.title(), q("Gmail"));
    EXPECT_EQ(gmail.symbol(), q("envelope.fill"));

    // A "web:" id is titled by the host after the prefix, with the globe symbol.
    const DownloadSource web{q("web:example.org")};
    EXPECT_FALSE(web.known());
    EXPECT_EQ(web.title(), q("example.org"));
    EXPECT_EQ(web.symbol(), q("globe"));

    // Any other unknown id is shown as it is.
    const DownloadSource odd{q("mystery")};
    EXPECT_EQ(odd.title(), q("mystery"));
    EXPECT_EQ(odd.symbol(), q("globe"));
    // "web:" with nothing after it gives an empty title.
    EXPECT_EQ(DownloadSource{q("web:")}.title(), q(""));

    EXPECT_EQ(DownloadSource{q("slack")}, DownloadSource{q("slack")});
    // Ids compare case-sensitively.
    EXPECT_NE(DownloadSource{q("slack")}, DownloadSource{q("Slack")});
    // Equal sources hash alike, so the two gmail values collapse and the set holds 2.
    const QSet<DownloadSource> set{gmail, DownloadSource{q("gmail")}, web};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(qHash(gmail), qHash(DownloadSource{q("gmail")}));
}
