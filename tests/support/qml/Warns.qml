import QtQuick

Item {
    width: undefinedName.width
}
