/*
 * Names the service a downloaded file came from, using its where-from addresses and the agent that
 * saved it. A fixed table of known services is built once and also indexed by id. A file is first
 * matched by host suffix, where the longest suffix on a dot boundary wins, and then by agent name.
 * Failing both, the first web host becomes an id of the form web:host. Only http and https
 * addresses without control characters count, and DownloadSource turns a stored id back into a
 * title and a symbol.
 */
#include "DownloadSource.h"

#include "platform/TrimmedText.h"

namespace {

// The fields are id, title and symbol, then hosts matched by suffix, agent names matched whole
// without regard to case, and aliases. Hosts must be lower case, since match() lower-cases only
// the host it is given.
KnownSource row(const char* id, const char* title, const char* symbol, QStringList hosts, QStringList agents,
                QStringList aliases)
{
    return KnownSource{QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(symbol),
                       std::move(hosts),      std::move(agents),        std::move(aliases)};
}

QList<KnownSource> makeTable()
{
    using L = QStringList;
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    return {
        row("gmail", "Gmail", "envelope.fill",
            L{s("mail.google.com"), s("mail-attachment.googleusercontent.com")}, L{},
            L{s("gmail"), s("google mail")}),
        row("drive", "Google Drive", "externaldrive.fill",
            L{s("drive.google.com"), s("docs.google.com"), s("drive.usercontent.google.com"),
              s("googleusercontent.com")},
            L{s("Google Drive")}, L{s("google drive"), s("gdrive"), s("drive"), s("google docs")}),
        row("chatgpt", "ChatGPT", "bubble.left.and.text.bubble.right.fill",
            L{s("chatgpt.com"), s("chat.openai.com"), s("oaiusercontent.com"), s("openai.com")},
            L{s("ChatGPT")}, L{s("chatgpt"), s("chat gpt"), s("openai")}),
        row("claude", "Claude", "sparkle", L{s("claude.ai"), s("claudeusercontent.com"), s("anthropic.com")},
            L{s("Claude")}, L{s("claude")}),
        row("canva", "Canva", "paintpalette.fill", L{s("canva.com"), s("canvausercontent.com")},
            L{s("Canva")}, L{s("canva")}),
        row("x", "X", "at", L{s("x.com"), s("twitter.com"), s("twimg.com")}, L{}, L{s("twitter"), s("x")}),
        row("slack", "Slack", "number", L{s("slack.com"), s("slack-edge.com"), s("slack-files.com")},
            L{s("Slack")}, L{s("slack")}),
        row("whatsapp", "WhatsApp", "phone.bubble.fill", L{s("whatsapp.com"), s("whatsapp.net")},
            L{s("WhatsApp")}, L{s("whatsapp"), s("whats app")}),
        row("github", "GitHub", "chevron.left.forwardslash.chevron.right",
            L{s("github.com"), s("githubusercontent.com"), s("github.io")}, L{}, L{s("github")}),
        row("dropbox", "Dropbox", "shippingbox.fill", L{s("dropbox.com"), s("dropboxusercontent.com")},
            L{s("Dropbox")}, L{s("dropbox")}),
        row("notion", "Notion", "square.text.square.fill",
            L{s("notion.so"), s("notion.site"), s("notion-static.com"), s("notionusercontent.com")},
            L{s("Notion")}, L{s("notion")}),
        row("figma", "Figma", "pencil.and.ruler.fill", L{s("figma.com")}, L{s("Figma")}, L{s("figma")}),
        row("outlook", "Outlook", "envelope.badge.fill",
            L{s("outlook.live.com"), s("outlook.office.com"), s("outlook.office365.com"),
              s("attachments.office.net")},
            L{s("Microsoft Outlook")}, L{s("outlook"), s("hotmail")}),
        row("telegram", "Telegram", "paperplane.fill", L{s("telegram.org"), s("t.me")}, L{s("Telegram")},
            L{s("telegram")}),
        row("discord", "Discord", "gamecontroller.fill",
            L{s("discord.com"), s("discordapp.com"), s("discordapp.net")}, L{s("Discord")}, L{s("discord")}),
        row("linkedin", "LinkedIn", "person.2.fill", L{s("linkedin.com"), s("licdn.com")}, L{},
            L{s("linkedin")}),
        row("icloud", "iCloud", "icloud.fill", L{s("icloud.com"), s("icloud-content.com")}, L{},
            L{s("icloud")}),
        row("zoom", "Zoom", "video.fill", L{s("zoom.us")}, L{s("zoom.us")}, L{s("zoom")}),
        row("mail", "Mail", "envelope.open.fill", L{}, L{s("Mail")},
            L{s("apple mail"), s("email"), s("mail")}),
        row("messages", "Messages", "message.fill", L{}, L{s("Messages")}, L{s("imessage"), s("messages")}),
        row("airdrop", "AirDrop", "dot.radiowaves.left.and.right", L{}, L{s("sharingd"), s("AirDrop")},
            L{s("airdrop")}),
    };
}

// Lower-cased, without one leading "www.".
QString preparedHost(const QString& host)
{
    QString prepared = host.toLower();
    if (prepared.startsWith(QLatin1String("www.")))
        prepared.remove(0, 4);
    return prepared;
}

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The host as the URL spells it in ASCII (international names in their
// encoded form), or empty.
QString hostOf(const QUrl& url)
{
    // FullyEncoded gives international names in their ASCII-compatible form, so they compare
    // against the ASCII hosts of the table.
    return url.host(QUrl::FullyEncoded);
}

// Spaces and tabs only; a line break stays and makes the string no URL.
QString trimmedHorizontally(const QString& text)
{
    return trimmedOf(text, QLatin1String(" \t"));
}

// A URL holds no control characters; a string with a line break or a NUL in
// it is not one (the URL parser would otherwise quietly encode them).
bool hasControlCharacter(const QString& text)
{
    // A tab counts too: only the ends are trimmed, so a tab inside the text makes it no URL.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// A where-from as a web address: parsed after trimming spaces and tabs, and
// only when its scheme is http or https. Anyone can write these attributes,
// so an address of any other kind (a local file, a share, a script) says
// nothing trustworthy about where a download came from.
std::optional<QUrl> webAddress(const QString& whereFrom)
{
    const QString text = trimmedHorizontally(whereFrom);
    if (text.isEmpty() || hasControlCharacter(text))
        return std::nullopt;
    // Tolerant parsing accepts some sloppy spellings, but the checks before and after keep only
    // valid http and https addresses.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || !isWebScheme(url.scheme()))
        return std::nullopt;
    return url;
}

} // namespace

const QList<KnownSource>& KnownSource::all()
{
    // Built once, on first use; C++ makes the initialization of a function-local static
    // thread-safe.
    static const QList<KnownSource> table = makeTable();
    return table;
}

const QHash<QString, KnownSource>& KnownSource::byID()
{
    static const QHash<QString, KnownSource> index = [] {
        QHash<QString, KnownSource> result;
        for (const KnownSource& source : all())
            result.insert(source.id, source);
        return result;
    }();
    return index;
}

std::optional<KnownSource> KnownSource::match(const QString& host)
{
    const QString prepared = preparedHost(host);
    if (prepared.isEmpty())
        return std::nullopt;
    const KnownSource* best = nullptr;
    qsizetype bestLength = -1;
    for (const KnownSource& source : all()) {
        for (const QString& candidate : source.hosts) {
            // A candidate matches the whole host or a suffix preceded by a dot: files.slack.com
            // matches slack.com, but notslack.com does not.
            const bool matches = prepared == candidate ||
                                 (prepared.size() > candidate.size() && prepared.endsWith(candidate) &&
                                  prepared[prepared.size() - candidate.size() - 1] == QLatin1Char('.'));
            // The longest matching candidate wins. mail-attachment.googleusercontent.com goes to
            // Gmail, whose exact 37-character host beats Drive's googleusercontent.com. On equal
            // length the earlier row keeps the match.
            if (matches && candidate.size() > bestLength) {
                best = &source;
                bestLength = candidate.size();
            }
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<KnownSource> DownloadSource::known() const
{
    const auto& index = KnownSource::byID();
    const auto found = index.constFind(id);
    if (found == index.constEnd())
        return std::nullopt;
    return *found;
}

QString DownloadSource::title() const
{
    if (const auto source = known())
        return source->title;
    // Ids that classify() makes for unknown sites carry a web: prefix, which the title drops:
    // web:example.com reads example.com. An id neither known nor prefixed is shown as it stands.
    if (id.startsWith(QLatin1String("web:")))
        return id.mid(4);
    return id;
}

QString DownloadSource::symbol() const
{
    if (const auto source = known())
        return source->symbol;
    // Every id not in the table, the web: ids among them, gets the globe symbol.
    return QStringLiteral("globe");
}

std::optional<QString> DownloadSource::webHost(const QUrl& url)
{
    if (!isWebScheme(url.scheme()))
        return std::nullopt;
    const QString host = hostOf(url);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

QStringList DownloadSource::webAddresses(const QStringList& whereFroms)
{
    QStringList kept;
    for (const QString& whereFrom : whereFroms)
        if (webAddress(whereFrom))
            kept.append(whereFrom);
    return kept;
}

std::optional<QString> DownloadSource::classify(const QStringList& whereFroms,
                                                const std::optional<QString>& agent)
{
    // Entries that are not web addresses are dropped before any matching, so they neither name a
    // service nor shift the order below.
    QList<QUrl> urls;
    for (const QString& whereFrom : whereFroms)
        if (std::optional<QUrl> url = webAddress(whereFrom))
            urls.append(*url);

    // The referring page (second and later entries) says more about the
    // service than the address of the file itself, which is often a CDN.
    QList<QUrl> searchOrder;
    // With [file, page1, page2] the search runs page1, page2 and then file; a single address is
    // searched alone.
    if (urls.size() >= 2) {
        searchOrder = urls.mid(1);
        searchOrder.append(urls.front());
    } else {
        searchOrder = urls;
    }

    for (const QUrl& url : searchOrder) {
        const QString host = hostOf(url);
        if (host.isEmpty())
            continue;
        if (const auto source = KnownSource::match(host))
            return source->id;
    }

    // Agents are tried only when no address matched a known host, and the whole trimmed name must
    // equal a listed one: google drive matches Google Drive, but Drive does not.
    if (agent) {
        const QString name = agent->trimmed();
        if (!name.isEmpty())
            for (const KnownSource& source : KnownSource::all())
                for (const QString& candidate : source.agents)
                    if (name.compare(candidate, Qt::CaseInsensitive) == 0)
                        return source.id;
    }

    // Last, the first address in search order that has a host names an unknown site. Later
    // addresses are not tried once one has a host.
    for (const QUrl& url : searchOrder) {
        const auto host = webHost(url);
        if (!host)
            continue;
        // A host that is only "www." names no site.
        const QString prepared = preparedHost(*host);
        if (prepared.isEmpty())
            return std::nullopt;
        return QLatin1String("web:") + prepared;
    }
    return std::nullopt;
}
