#pragma once

#include <QByteArray>
#include <QImage>

#include "h26xparser.h"

// Decodes the first picture of a snapshot body with the player library's still-picture
// decoder, at the size the decoder made (never a size a parameter set only claims). Returns a null image when memory or the decoder fails, so that no partly
// written buffer is ever shown.
QImage decodeSnapPicture(const QByteArray &body, const video_info_t &info);
