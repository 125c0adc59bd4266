/*
 * Checks that each ScreenID keeps its string name in both directions and that unknown names map to
 * nothing. It also checks that QML sees the same numeric values through the Ondrel.Views module.
 */
#include "views/ScreenID.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

namespace {
// The names in destination ids, which the sidebar, the detail area and the home screen share.
TEST(ScreenIDTest, EachIDKeepsItsName)
{
    // The table must list every id. The size check against ScreenIDs::all() fails when an id is
    // added without a row here.
    const std::vector<std::pair<ScreenID, const char*>> rows = {
        {ScreenID::Home, "home"},         {ScreenID::Search, "search"},
        {ScreenID::Ask, "ask"},           {ScreenID::Recents, "recents"},
        {ScreenID::Kind, "kind"},         {ScreenID::LargeFiles, "largeFiles"},
        {ScreenID::Screenshots, "screenshots"}, {ScreenID::Sources, "sources"},
        {ScreenID::Duplicates, "duplicates"}, {ScreenID::Cleanup, "cleanup"},
        {ScreenID::Meetings, "meetings"}, {ScreenID::Folder, "folder"},
    };
    ASSERT_EQ(ScreenIDs::all().size(), qsizetype(rows.size()));
    for (const auto& [id, name] : rows) {
        EXPECT_EQ(ScreenIDs::toString(id), QString::fromLatin1(name));
        EXPECT_EQ(ScreenIDs::fromString(QString::fromLatin1(name)), id) << name;
    }
    // Matching is exact and case-sensitive: Home and largefiles differ from stored names only by
    // case. A name with a suffix, such as kind:image, is rejected as well.
    for (const char* unknown : {"", "Home", "library", "kind:image", "largefiles"})
        EXPECT_EQ(ScreenIDs::fromString(QString::fromLatin1(unknown)), std::nullopt) << unknown;
}

TEST(ScreenIDTest, QmlReadsTheSameIDs)
{
    QQmlEngine engine;
    // The module is looked up among the resources under qrc:/qt/qml.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Ondrel.Views\n"
                      "QtObject { property int search: ScreenID.Search; property int cleanup: ScreenID.Cleanup;"
                      " property int folder: ScreenID.Folder }",
                      QUrl(QStringLiteral("qrc:/ScreenIDTest.qml")));
    // create returns null when the module or an enum name cannot be resolved, and errorString then
    // tells why.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("search").toInt(), int(ScreenID::Search));
    EXPECT_EQ(object->property("cleanup").toInt(), int(ScreenID::Cleanup));
    EXPECT_EQ(object->property("folder").toInt(), int(ScreenID::Folder));
}
} // namespace
