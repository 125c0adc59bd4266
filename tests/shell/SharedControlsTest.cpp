// Every screen offers a choice through the app's own menu and picker and
// helps through its own tip: the toolkit's square menus, lists and white
// tips are drawn only inside the shared views that restyle them.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
TEST(SharedControlsTest, NoScreenDrawsTheToolkitsOwnMenuPickerOrTip)
{
    // The shared views that give the toolkit's types the app's look.
    const QStringList restyling{QStringLiteral("PopupMenu.qml"), QStringLiteral("PopupMenuItem.qml"),
                                QStringLiteral("PopupMenuSeparator.qml"), QStringLiteral("MenuPicker.qml"),
                                QStringLiteral("HelpTip.qml")};
    static const QRegularExpression stock(
        QStringLiteral("(^|[^\\w.])(Menu|MenuItem|MenuSeparator|ComboBox|ToolTip)\\s*(\\{|\\.)"));
    int screens = 0;
    QDirIterator files(QStringLiteral(":/qt/qml/Ondrel"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        ++screens;
        if (file.fileName().contains(QLatin1String("/Ondrel/Views/"))
            && restyling.contains(file.fileName().section(QLatin1Char('/'), -1)))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().startsWith(QLatin1String("//")))
                continue;
            const QRegularExpressionMatch found = stock.match(lines[i]);
            EXPECT_FALSE(found.hasMatch()) << qPrintable(file.fileName()) << ":" << i + 1 << " uses the toolkit's "
                                           << qPrintable(found.captured(2)) << ": " << qPrintable(lines[i].trimmed());
        }
    }
    EXPECT_GT(screens, 50) << "the screens' sources were not found in the resources";
}
} // namespace
