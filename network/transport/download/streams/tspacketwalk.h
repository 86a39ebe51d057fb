#pragma once

#include <QHash>

#include "framingwalk.h"
#include "pespicturescan.h"
#include "tsprogramtables.h"

// Follows the 188-byte packets of a body that opens as MPEG-TS: a sync byte (0x47) first
// and again at byte 188 (a body whose second packet has none is something else, and one
// shorter than two packets is too little to tell). Every later packet's sync byte is
// checked as it comes; its program tables name the video streams, whose PES payloads are
// scanned for a slice until one is found. A TS has no mark of its own end.
class TsPacketWalk : public FramingWalk
{
public:
    bool recognised() const override;

protected:
    int headerBytes(const QByteArray &, qint64) const override { return 1; }
    Step read(const QByteArray &header, qint64 at, qint64 *length) override;
    // Each part is a packet or, where a piece ended inside one, part of it.
    void observe(QByteArrayView part, qint64 at) override;

private:
    void takePacket(QByteArrayView packet);

    TsProgramTables m_tables;
    QHash<int, PesPictureScan> m_streams; // by PID, once a packet of a video stream came
    QByteArray m_split; // a packet that began in an earlier piece
};
