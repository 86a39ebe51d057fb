#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "h26xparser.h"

// A server's snapshot is a preview: kept at most this large, its aspect ratio kept, so
// that a page of them holds a few megabytes each whatever size the camera sends.
constexpr QSize kSnapPreviewBounds(1920, 1080);

// The size a decoded picture is kept at: its own within kSnapPreviewBounds, else scaled
// down into them (never below one pixel a side). Given the size it is drawn at, no larger
// than needed to cover that in both directions (a stretched picture needs both).
QSize snapPreviewSize(const QSize &decoded, const QSize &drawn = QSize());

// Decodes the first picture of a snapshot body with the player library's still-picture
// decoder, at the size the decoder made (never a size a parameter set only claims),
// scaled down to its preview size by the decoder itself, so that the full-size picture is
// never held in colour. Returns a null image when memory or the decoder fails, so that
// no partly written buffer is ever shown. decoded, when given, takes the size the decoder made.
QImage decodeSnapPicture(const QByteArray &body, const video_info_t &info, const QSize &drawn = QSize(),
                         QSize *decoded = nullptr);
