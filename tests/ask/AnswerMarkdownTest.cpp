// The answer converter: Markdown as rich text, every other character
// escaped, source markers as citation links read back as text, and only
// web and mail links opened.
#include "ask/AnswerMarkdown.h"

#include <gtest/gtest.h>

#include <QString>

namespace {
// Every non-empty result is wrapped in one paragraph with this opening tag. Input that is empty or
// only newlines gives an empty string, with no paragraph at all.
const QString P = QStringLiteral("<p style=\"margin-top:0px; margin-bottom:0px; line-height:120%\">");

// Expected markup for one citation marker under the default style. The same digit text appears in
// both the ondrel-cite link and the superscript label. The colour and pixel size here are the
// defaults that the Style test overrides.
QString cite(const QString& digits)
{
    return QStringLiteral("&#8202;<a href=\"ondrel-cite://%1\" style=\"color:#a36500; text-decoration:none\"><span "
                          "style=\"color:#a36500; font-weight:700; font-size:14px; vertical-align:super; "
                          "text-decoration:none\">%1</span></a>")
        .arg(digits);
}

// Expected link markup under the default link colour. The target and label are inserted as given,
// so table rows pass them already escaped, for example "&amp;" in a query string.
QString web(const QString& target, const QString& label)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:#3b6fd8\">%2</a>").arg(target, label);
}

// One table case: UTF-8 Markdown input and the exact HTML expected.
struct Row {
    const char* markdown;
    QString html;
};
} // namespace

TEST(AnswerMarkdownTest, WritesMarkdownAsEscapedRichText)
{
    // Raw HTML characters and both kinds of quote are always escaped. Emphasis needs a matching
    // closing run, so underscores inside words and spaced asterisks stay literal. A backslash
    // escape drops the backslash. A newline becomes <br>, and a second space becomes &nbsp;. Block
    // syntax stays as text, except a closed code fence, which becomes <code>. An unclosed fence
    // stays literal.
    const QList<Row> rows{
        {"Plain text.", P + "Plain text.</p>"},
        {"<b>not bold</b> & \"quotes\" 'too'",
         P + "&lt;b&gt;not bold&lt;/b&gt; &amp; &quot;quotes&quot; &#39;too&#39;</p>"},
        {"<script>alert(1)</script>", P + "&lt;script&gt;alert(1)&lt;/script&gt;</p>"},
        {"**bold** and *italic* and _also_ and ***both***",
         P + "<b>bold</b> and <i>italic</i> and <i>also</i> and <b><i>both</i></b></p>"},
        {"snake_case_name and 2 * 3 * 4", P + "snake_case_name and 2 * 3 * 4</p>"},
        {"an ** unmatched run", P + "an ** unmatched run</p>"},
        {"~~gone~~", P + "<s>gone</s></p>"},
        {"`a <b> & c` and ``x ` y``", P + "<code>a &lt;b&gt; &amp; c</code> and <code>x ` y</code></p>"},
        {"\\*not italic\\* \\[S1\\]", P + "*not italic* [S1]</p>"},
        {"line one\nline two", P + "line one<br>line two</p>"},
        {"two  spaces", P + "two &nbsp;spaces</p>"},
        // Inline syntax only: blocks stay as written, blank lines and indents too.
        {"first\n\nsecond", P + "first<br><br>second</p>"},
        {"# Title\ntext", P + "# Title<br>text</p>"},
        {"### Small *one*", P + "### Small <i>one</i></p>"},
        {"- one\n- **two**\n  more", P + "- one<br>- <b>two</b><br>&nbsp;&nbsp;more</p>"},
        {"3. three\n4. four", P + "3. three<br>4. four</p>"},
        {"- a\n  - b\n- c", P + "- a<br>&nbsp;&nbsp;- b<br>- c</p>"},
        {"```\n<tag> & **no**\n```", P + "<code>&lt;tag&gt; &amp; **no**</code></p>"},
        {"```\nnever closed", P + "```<br>never closed</p>"},
        {"---", P + "---</p>"},
        {"> quoted", P + "&gt; quoted</p>"},
        // Source markers become citation links, wherever they stand.
        {"Ends 31 July [S2][S5], see [S2].", P + "Ends 31 July " + cite("2") + cite("5") + ", see " + cite("2") + ".</p>"},
        {"**Rent [S12]**", P + "<b>Rent " + cite("12") + "</b></p>"},
        {"[S99999999999999999999]", P + cite("99999999999999999999") + "</p>"},
        {"[S] and [Sx] and [s1]", P + "[S] and [Sx] and [s1]</p>"},
        {"`[S3]` and [S4]", P + "<code>[S3]</code> and " + cite("4") + "</p>"},
        // Links: web and mail addresses only; anything else keeps its text alone.
        {"[site](https://example.com/a?b=1&c=2)",
         P + web("https://example.com/a?b=1&amp;c=2", "site") + "</p>"},
        {"[mail](mailto:ana@example.com)", P + web("mailto:ana@example.com", "mail") + "</p>"},
        {"[lease](file:///home/tester/lease.pdf)", P + "lease</p>"},
        {"[click](javascript:alert(1))", P + "click</p>"},
        {"[x](\"><script>)", P + "x</p>"},
        {"<https://example.com>", P + web("https://example.com", "https://example.com") + "</p>"},
        {"<javascript:alert(1)>", P + "&lt;javascript:alert(1)&gt;</p>"},
        {"[**bold** label](http://a.example)", P + web("http://a.example", "<b>bold</b> label") + "</p>"},
        {"[unclosed](http://a.example", P + "[unclosed](http://a.example</p>"},
        {"", ""},
        {"\n\n", ""},
        {"emoji 🙂 stays", P + "emoji 🙂 stays</p>"},
    };
    // fromUtf8 keeps non-ASCII input such as the emoji intact. The Markdown is streamed into the
    // failure message, so a broken row can be identified.
    for (const Row& row : rows)
        EXPECT_EQ(AnswerMarkdown::toRichText(QString::fromUtf8(row.markdown)), row.html) << row.markdown;
}

// Only the citation colour, link colour and citation pixel size come from Style. The paragraph tag
// and the rest of the markup stay the same as with the defaults.
TEST(AnswerMarkdownTest, CitationStyleComesFromTheCaller)
{
    AnswerMarkdown::Style style;
    style.citationColor = QStringLiteral("#f4a300");
    style.linkColor = QStringLiteral("#7aa7ff");
    style.citationPixelSize = 11;
    EXPECT_EQ(AnswerMarkdown::toRichText(QStringLiteral("[S3] [w](https://w.example)"), style),
              P + "&#8202;<a href=\"ondrel-cite://3\" style=\"color:#f4a300; text-decoration:none\"><span "
                  "style=\"color:#f4a300; font-weight:700; font-size:11px; vertical-align:super; "
                  "text-decoration:none\">3</span></a> <a href=\"https://w.example\" style=\"color:#7aa7ff\">w</a></p>");
}

TEST(AnswerMarkdownTest, CitedNumbersInOrderOfFirstAppearance)
{
    // Each number is listed once, in order of first appearance. Leading zeros read as the same
    // number, so "[S007] then [S7]" gives just 7, and zero is allowed. A marker whose digits
    // overflow the integer type is dropped, while it is still drawn as a link. Spaces, signs and a
    // lowercase s disqualify a marker. Markers inside code, fenced blocks or backslash escapes are
    // not counted, while those in bold or in link labels are, matching what toRichText turns into
    // links.
    const QList<std::pair<QString, QList<int>>> rows{
        {QStringLiteral("Your lease ends on 31 July [S2][S5], see [S2]."), {2, 5}},
        {QStringLiteral("none here"), {}},
        {QStringLiteral("[S99999999999999999999] and [S4]"), {4}},
        {QStringLiteral("[S007] then [S7]"), {7}},
        {QStringLiteral("[S0]"), {0}},
        {QStringLiteral("[S 1] [S-1] [s2]"), {}},
        // A chip for every citation link, and none for a marker drawn as text.
        {QStringLiteral("`[S3]` and [S4]"), {4}},
        {QStringLiteral("\\[S5\\] [S6]"), {6}},
        {QStringLiteral("```\n[S1]\n``` then **[S2]** in [a [S8] label](https://a.example)"), {2, 8}},
    };
    for (const auto& [answer, numbers] : rows)
        EXPECT_EQ(AnswerMarkdown::citedNumbers(answer), numbers) << answer.toStdString();
}

TEST(AnswerMarkdownTest, CitationLinksAreReadAsText)
{
    // The scheme match ignores case. A leading sign is kept, so "+4" gives 4 and "-4" gives -4.
    // Anything after the digits from a "/" on is ignored. An empty number, non-digits, decimals,
    // overflow, another scheme, or a missing "//" all give nullopt.
    const QList<std::pair<QString, std::optional<int>>> rows{
        {QStringLiteral("ondrel-cite://12"), 12},
        {QStringLiteral("ONDREL-CITE://3"), 3},
        {QStringLiteral("ondrel-cite://+4"), 4},
        {QStringLiteral("ondrel-cite://-4"), -4},
        {QStringLiteral("ondrel-cite://12/path"), 12},
        {QStringLiteral("ondrel-cite://"), std::nullopt},
        {QStringLiteral("ondrel-cite://x1"), std::nullopt},
        {QStringLiteral("ondrel-cite://1.5"), std::nullopt},
        {QStringLiteral("ondrel-cite://99999999999999999999"), std::nullopt},
        {QStringLiteral("https://12"), std::nullopt},
        {QStringLiteral("ondrel-cite:12"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [link, number] : rows)
        EXPECT_EQ(AnswerMarkdown::citationNumber(link), number) << link.toStdString();
}

TEST(AnswerMarkdownTest, OnlyWebAndMailLinksOpen)
{
    // Only http, https and mailto open, with the scheme matched regardless of case. A scheme with
    // nothing after it, a bare host with no scheme, or a host containing a space is refused.
    const QList<std::pair<QString, bool>> rows{
        {QStringLiteral("https://example.com"), true},
        {QStringLiteral("HTTP://example.com/x"), true},
        {QStringLiteral("mailto:ana@example.com"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("ondrel-cite://1"), false},
        {QStringLiteral("ftp://example.com"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("mailto:"), false},
        {QStringLiteral("example.com"), false},
        {QStringLiteral("http://exa mple.com"), false},
    };
    for (const auto& [link, openable] : rows)
        EXPECT_EQ(AnswerMarkdown::isOpenableLink(link), openable) << link.toStdString();
}
