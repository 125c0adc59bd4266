#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

class ThumbnailCache;

// The picture of one file's thumbnail as a scene-graph item (Thumbnail.qml
// lays the kind icon under it while it has none). It loads whenever its
// loading key (path, modification date, size) changes while it is in a
// window and has a cache (the shared views' one), first from the cache at
// once, else through the cache's service.
// A reply is shown only if it answers the key the item shows now: a grid
// that reuses this item for another file never receives the first file's
// picture, and the item drops the first file's picture at once. A new size
// or date of the same file keeps the picture shown until the new one comes.
class ThumbnailPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThumbnailCache* cache READ cache WRITE setCache NOTIFY cacheChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(double modified READ modified WRITE setModified NOTIFY modifiedChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(bool shadow READ shadow WRITE setShadow NOTIFY shadowChanged)
    // The hairline around a page's picture; none while transparent.
    Q_PROPERTY(QColor edge READ edge WRITE setEdge NOTIFY edgeChanged)
    // While held (a tile scrolled out of sight), a picture already made is
    // shown but none is asked for: drawing one may start a helper process.
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString shownPath READ shownPath NOTIFY readyChanged)
    Q_PROPERTY(QString loadingKey READ loadingKey NOTIFY loadingKeyChanged)

public:
    explicit ThumbnailPicture(QQuickItem* parent = nullptr);
    ~ThumbnailPicture() override;

    QString path() const { return path_; }
    void setPath(const QString& path);
    double modified() const { return modified_; }
    void setModified(double seconds);
    double size() const { return size_; }
    void setSize(double size);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool shadow() const { return shadow_; }
    void setShadow(bool shadow);
    QColor edge() const { return edge_; }
    void setEdge(const QColor& edge);
    bool held() const { return held_; }
    void setHeld(bool held);

    // A picture is shown.
    bool ready() const { return !composed_.isNull(); }
    // The file whose picture is shown (empty with none).
    QString shownPath() const { return ready() ? shownPath_ : QString(); }
    QString loadingKey() const { return loadingKey_; }
    // The picture drawn, for tests.
    QImage shownImage() const { return composed_; }

    // The cache this item asks; none shows no picture.
    ThumbnailCache* cache() const { return cache_; }
    void setCache(ThumbnailCache* cache);

signals:
    void cacheChanged();
    void pathChanged();
    void modifiedChanged();
    void sizeChanged();
    void cornerRadiusChanged();
    void shadowChanged();
    void edgeChanged();
    void heldChanged();
    void readyChanged();
    void loadingKeyChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    double scale() const;
    void reload();
    void cancelRequest();
    void show(const QImage& picture, const QString& forPath);
    void clear();
    void recompose();

    QString path_;
    double modified_ = 0;
    double size_ = 0;
    double cornerRadius_ = 0;
    bool shadow_ = false;
    QColor edge_ = QColor(Qt::transparent);
    bool held_ = false;

    QString loadingKey_;
    uint64_t requestID_ = 0;
    QImage picture_;
    QImage composed_;
    QString shownPath_;
    bool textureDirty_ = false;
    QPointer<ThumbnailCache> cache_;
};
