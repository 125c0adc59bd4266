import QtQml
import QtQuick

// The entries of a command menu, made together and added to the menu after
// (see CommandMenu): items and separators, which this keeps as their owner.
QtObject {
    default property list<Item> entries
}
