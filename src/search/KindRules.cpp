// The kind rules of LocalQueryParser.
#include "ParserRules.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Builds one kind row. Aliases are read as UTF-8 and extensions as Latin-1; `screenshots` is off
// unless asked for.
LocalQueryParser::KindRule rule(std::initializer_list<const char*> aliases, QSet<FileKind> kinds,
                                std::initializer_list<const char*> extensions, bool screenshots = false)
{
    LocalQueryParser::KindRule row;
    for (const char* alias : aliases)
        row.aliases.append(QString::fromUtf8(alias));
    row.kinds = std::move(kinds);
    for (const char* extension : extensions)
        row.extensions.insert(QString::fromLatin1(extension));
    row.screenshots = screenshots;
    return row;
}

// One pattern per row: its aliases in order, so that at any position the
// longer phrase listed first is taken whole. A row is tried only on a
// request holding the first word of one of its aliases.
const std::vector<ParserRules::GuardedPattern>& kindPatterns()
{
    // Built once, one pattern per row in `kindRules` order. `readKinds` relies on `patterns[i]`
    // belonging to `rules[i]`.
    static const std::vector<ParserRules::GuardedPattern> patterns = [] {
        std::vector<ParserRules::GuardedPattern> list;
        for (const LocalQueryParser::KindRule& row : LocalQueryParser::kindRules()) {
            QStringList alternatives;
            for (const QString& alias : row.aliases)
                alternatives.append(ParserRules::aliasPattern(alias));
            list.push_back(
                {QStringLiteral(R"(\b(?:)") + alternatives.join(QLatin1Char('|')) + QStringLiteral(R"()\b)"),
                 ParserRules::firstWords(row.aliases)});
        }
        return list;
    }();
    return patterns;
}

// The extensions that are themselves image formats.
bool isImageFormat(const QString& extension)
{
    static const QSet<QString> formats{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("heic"), QStringLiteral("gif")};
    return formats.contains(extension);
}

} // namespace

// Order matters. `readKinds` walks the rows in this order and consumes each row's words before
// later rows see them. "word documents" is taken by the Word row, so the documents row never adds
// the Document kind for it. Likewise "screen recordings" is taken before the video row's
// "recordings".
const QList<LocalQueryParser::KindRule>& LocalQueryParser::kindRules()
{
    using K = FileKind;
    static const QList<KindRule> rules{
        rule({"screenshots", "screenshot", "screen shots", "screen shot", "screengrabs", "screen grabs"},
             {K::Image}, {}, true),
        rule({"screen recordings", "screen recording"}, {K::Video}, {}),
        rule({"voice memos", "voice memo", "voice notes", "voice recordings"}, {K::Audio}, {}),
        rule({"word documents", "word docs", "word files", "docx", "doc files"}, {}, {"doc", "docx"}),
        rule({"pdf files", "pdfs", "pdf's", "pdf"}, {}, {"pdf"}),
        rule({"spreadsheets", "spreadsheet", "excel files", "excel", "sheets", "xlsx", "xls", "csvs", "csv"},
             {}, {"xlsx", "xls", "csv", "numbers"}),
        rule({"presentations", "presentation", "slide decks", "slides", "decks", "keynotes", "keynote",
              "powerpoints", "powerpoint", "pptx", "ppt"},
             {}, {"key", "ppt", "pptx"}),
        rule({"ebooks", "ebook", "epubs", "epub"}, {}, {"epub"}),
        rule({"text files", "markdown", "txt files", "txt"}, {}, {"txt", "md", "markdown", "rtf"}),
        rule({"installers", "installer", "disk images", "dmgs", "dmg", "pkgs", "pkg"}, {},
             {"dmg", "pkg", "mpkg"}),
        rule({"pngs", "png"}, {}, {"png"}),
        rule({"jpgs", "jpegs", "jpg", "jpeg"}, {}, {"jpg", "jpeg"}),
        rule({"heic", "heics"}, {}, {"heic"}),
        rule({"gifs", "gif"}, {}, {"gif"}),
        rule({"photos", "photo", "pictures", "picture", "pics", "pic", "images", "image", "selfies", "imgs"},
             {K::Image}, {}),
        rule({"videos", "video", "movies", "movie", "clips", "recordings", "footage", "mp4s", "mp4", "movs",
              "mov"},
             {K::Video}, {}),
        rule({"music", "songs", "song", "tracks", "audio", "mp3s", "mp3", "podcasts"}, {K::Audio}, {}),
        rule({"zip files", "zips", "zip", "archives", "archive", "compressed files", "rars", "rar"},
             {K::Archive}, {}),
        rule({"applications", "apps", "app", "programs"}, {K::App}, {}),
        rule({"documents", "document", "docs"}, {K::Document}, {}),
    };
    return rules;
}

void ParserRules::compileKindPatterns()
{
    for (const GuardedPattern& pattern : kindPatterns())
        compile(pattern);
}

void LocalQueryParser::readKinds(Reading& reading) const
{
    const QList<KindRule>& rules = kindRules();
    const std::vector<ParserRules::GuardedPattern>& patterns = kindPatterns();
    FileFilter& filter = reading.query.filter;
    // Every matching row adds to the filter, so "pdfs and pngs" collects both extensions.
    for (qsizetype i = 0; i < rules.size(); ++i) {
        // Every mention of the row's words goes, not only the one that counts.
        if (!ParserRules::consumeAll(patterns[size_t(i)], reading.text))
            continue;
        const KindRule& row = rules[i];
        filter.extensions.unite(row.extensions);
        if (row.screenshots)
            filter.screenshotsOnly = true; // a screenshot row adds no kind
        else
            filter.kinds.unite(row.kinds);
    }
    // A screenshot row only sets the flag. For "screenshot photos", the photos row's Image kind is
    // dropped here.
    if (filter.screenshotsOnly)
        filter.kinds.remove(FileKind::Image);
    // "png photos" means PNG files, not every image: with the image kind beside
    // the extensions, the filter would let every image through.
    if (filter.kinds.contains(FileKind::Image) && !filter.extensions.isEmpty() &&
        std::all_of(filter.extensions.cbegin(), filter.extensions.cend(), isImageFormat))
        filter.kinds.remove(FileKind::Image);
}
