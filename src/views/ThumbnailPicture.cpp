/*
 * Shows one file's thumbnail as a scene-graph texture. Setters that change what to load (path,
 * date, size, cache) call reload; those changing only the look (corners, shadow, edge, device
 * pixel ratio) call recompose, which redraws from the kept raw picture_. reload builds the loading
 * key, shows a cache hit at once, or else asks the cache and ignores replies whose key is no
 * longer current. show and clear replace composed_ and mark the texture dirty; updatePaintNode
 * then turns composed_ into an image node.
 */
#include "ThumbnailPicture.h"

#include "Thumbnail.h"
#include "ThumbnailCache.h"

#include "platform/SetIfChanged.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

ThumbnailPicture::ThumbnailPicture(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents, true);
}

ThumbnailPicture::~ThumbnailPicture()
{
    // Cancelling removes the cache's Waiter, so the reply, which captures this, never runs after
    // destruction.
    cancelRequest();
}

void ThumbnailPicture::setCache(ThumbnailCache* cache)
{
    if (cache_ == cache)
        return;
    // The old cache cancels its request before the switch; the cleared key makes reload ask the
    // new cache even with an unchanged key.
    cancelRequest();
    cache_ = cache;
    emit cacheChanged();
    loadingKey_.clear();
    reload();
}

void ThumbnailPicture::setPath(const QString& path)
{
    if (setIfChanged(this, path_, path, &ThumbnailPicture::pathChanged))
        reload();
}

void ThumbnailPicture::setModified(double seconds)
{
    if (setIfChanged(this, modified_, seconds, &ThumbnailPicture::modifiedChanged))
        reload();
}

void ThumbnailPicture::setSize(double size)
{
    if (setIfChanged(this, size_, size, &ThumbnailPicture::sizeChanged))
        reload();
}

void ThumbnailPicture::setCornerRadius(double radius)
{
    if (setIfChanged(this, cornerRadius_, radius, &ThumbnailPicture::cornerRadiusChanged))
        recompose();
}

void ThumbnailPicture::setShadow(bool shadow)
{
    if (setIfChanged(this, shadow_, shadow, &ThumbnailPicture::shadowChanged))
        recompose();
}

void ThumbnailPicture::setEdge(const QColor& edge)
{
    if (setIfChanged(this, edge_, edge, &ThumbnailPicture::edgeChanged))
        recompose();
}

double ThumbnailPicture::scale() const
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Without a window, or with a ratio that is zero, negative or NaN, 1 is used.
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

void ThumbnailPicture::setHeld(bool held)
{
    if (held == held_)
        return;
    held_ = held;
    emit heldChanged();
    if (!held_) {
        // Its key was taken while held, with nothing asked for.
        loadingKey_.clear();
        reload();
    }
}

void ThumbnailPicture::componentComplete()
{
    QQuickItem::componentComplete();
    // reload does nothing before completion, so properties set from QML are loaded once, here.
    reload();
}

void ThumbnailPicture::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Entering a window clears the key so the picture is fetched again; leaving one cancels.
        if (value.window) {
            loadingKey_.clear();
            reload();
        } else {
            // Off screen: nobody waits for this picture any more.
            cancelRequest();
            loadingKey_.clear();
        }
    } else if (change == ItemDevicePixelRatioHasChanged) {
        // Only the composition follows the new ratio; the picture already decoded is kept.
        recompose();
    }
}

void ThumbnailPicture::cancelRequest()
{
    if (requestID_ != 0 && cache_)
        cache_->cancel(requestID_);
    requestID_ = 0;
}

void ThumbnailPicture::reload()
{
    if (!isComponentComplete())
        return;
    const QString key = Thumbnail::loadingKey(path_, modified_, size_);
    // An empty key never short-circuits, so it always clears the shown picture.
    if (key == loadingKey_ && !key.isEmpty())
        return;
    setIfChanged(this, loadingKey_, key, &ThumbnailPicture::loadingKeyChanged);
    cancelRequest();
    // Another file's picture never stays, not even until the new one comes.
    if (shownPath_ != path_ || key.isEmpty())
        clear();
    if (key.isEmpty() || path_.isEmpty() || !window() || !cache_)
        return;
    if (const std::optional<QString> cacheKey = ThumbnailCache::cacheKey(path_, size_)) {
        if (const ThumbnailCache::Picture hit = cache_->cached(*cacheKey)) {
            show(*hit, path_);
            return;
        }
    }
    // While held, a cache hit is still shown, but no decode is asked for.
    if (held_)
        return;
    const QString forKey = key;
    const QString forPath = path_;
    requestID_ = cache_->request(path_, size_, scale(), this,
                                 [this, forKey, forPath](const ThumbnailCache::Picture& picture) {
                                     // A reply for an older key is dropped; this one is answered,
                                     // so its id no longer needs cancelling.
                                     if (forKey != loadingKey_)
                                         return;
                                     requestID_ = 0;
                                     if (picture)
                                         show(*picture, forPath);
                                     else
                                         clear();
                                 });
}

void ThumbnailPicture::show(const QImage& picture, const QString& forPath)
{
    const bool wasReady = ready();
    const QString previousPath = shownPath_;
    picture_ = picture;
    shownPath_ = forPath;
    composed_ = Thumbnail::compose(picture_, size_, cornerRadius_, shadow_, scale(), edge_);
    textureDirty_ = true;
    update();
    // shownPath shares readyChanged, so a new file also emits it.
    if (wasReady != ready() || previousPath != shownPath_)
        emit readyChanged();
}

void ThumbnailPicture::clear()
{
    const bool wasReady = ready();
    picture_ = QImage();
    composed_ = QImage();
    shownPath_.clear();
    textureDirty_ = true;
    update();
    if (wasReady)
        emit readyChanged();
}

void ThumbnailPicture::recompose()
{
    // Nothing to redraw before a picture arrives.
    if (picture_.isNull())
        return;
    composed_ = Thumbnail::compose(picture_, size_, cornerRadius_, shadow_, scale(), edge_);
    textureDirty_ = true;
    update();
}

// The scene graph calls this while the GUI thread is blocked, so members are read safely. Texture
// changes replace the whole node.
QSGNode* ThumbnailPicture::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (composed_.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (node && textureDirty_) {
        // A new node for a new picture: the old one takes its texture with it.
        delete node;
        node = nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(window()->createTextureFromImage(composed_));
        node->setFiltering(QSGTexture::Linear);
        textureDirty_ = false;
    }
    // The picture's square is the item's; the shadow reaches past it.
    const double margin = Thumbnail::kShadowMargin;
    const double side = std::isfinite(size_) ? size_ : 0;
    // For example, size 128 gives the rect (-6, -6, 140, 140); a non-finite size gives a 12-point
    // square.
    node->setRect(QRectF(-margin, -margin, side + 2 * margin, side + 2 * margin));
    return node;
}
