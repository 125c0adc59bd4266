/*
 * Adapts AppModel to the FileActions interface: each override passes its arguments unchanged to
 * the model's method of the same name, and moveToTrashWhile passes its guard on as well.
 */
#pragma once

#include "views/FileActions.h"

class AppModel;

// The root model's file actions as the file context menu calls them.
class AppModelFileActions : public FileActions {
public:
    explicit AppModelFileActions(AppModel& model) : model_(model) {}
    void preview(const FileRecord& file, const QList<FileRecord>& list) override;
    void open(const QList<FileRecord>& files) override;
    void revealInFinder(const QList<FileRecord>& files) override;
    void copyFiles(const QList<FileRecord>& files) override;
    void copyPaths(const QList<FileRecord>& files) override;
    void copyText(const FileRecord& file) override;
    int moveToTrash(const QList<FileRecord>& files) override;
    int moveToTrashWhile(const QList<FileRecord>& files, const TrashGuard& guard) override;
    void pinFolder(const QString& path) override;

private:
    // Held by reference, so the model must outlive this object.
    AppModel& model_;
};
