#pragma once
// The library panel's decisions with numbers in them, asked from QML (see
// geometry/library_grid.hpp), the audio list it shows beside the media list,
// and the picture address of a media tile's thumbnail.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace morvane::ui::qt {

// A grid of library tiles over an area of a given width.
struct LibraryGridValue {
    Q_GADGET
    QML_VALUE_TYPE(library_grid)
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(int rows MEMBER rows)
    Q_PROPERTY(float content_width MEMBER content_width)
    Q_PROPERTY(float content_height MEMBER content_height)

public:
    int columns = 1;
    int rows = 0;
    float content_width = 0;
    float content_height = 0;

    friend bool operator==(const LibraryGridValue&, const LibraryGridValue&) = default;
};

class LibraryRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `count` tiles in an area `width` wide, `gap` between and around them.
    Q_INVOKABLE morvane::ui::qt::LibraryGridValue grid(float width, int count, float gap) const;
    // The place of tile `index` inside the grid's scrolled block.
    Q_INVOKABLE float tile_x(int index, int columns, float gap) const;
    Q_INVOKABLE float tile_y(int index, int columns, float gap) const;
    // A category tab's width for its caption's text width.
    Q_INVOKABLE float tab_width(float caption_width) const;
    // The ticks a generated item `seconds` long lasts on a timeline counting
    // `rate_num / rate_den` ticks a second; at least one.
    Q_INVOKABLE int generated_duration(int seconds, int rate_num, int rate_den) const;
    // The rows of the project's media library that are sound without a
    // picture, in library order.
    Q_INVOKABLE QVariantList audio_rows(const QVariantList& library) const;
    // The picture address of a media row's thumbnail; empty while the row has
    // none. The address changes whenever the picture does.
    Q_INVOKABLE QString thumbnail_source(const QVariant& media) const;
};

}  // namespace morvane::ui::qt
