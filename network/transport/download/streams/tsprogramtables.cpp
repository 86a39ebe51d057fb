#include "tsprogramtables.h"

#include <QtEndian>

namespace {

constexpr int kAssociationPid = 0;
constexpr quint8 kAssociationTable = 0x00;
constexpr quint8 kMapTable = 0x02;
constexpr int kSectionHeadBytes = 3;  // table id, section length
constexpr int kTableHeadBytes = 8;    // ... and the table's id, version and section numbers
constexpr int kCrcBytes = 4;
constexpr int kMaxSectionBytes = 1024; // PAT and PMT sections are at most 1021 bytes after their length
constexpr int kMaxPrograms = 64;

int pidOf(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.data() + at) & 0x1FFF;
}

int lengthOf(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.data() + at) & 0x0FFF;
}

} // namespace

void TsProgramTables::take(int pid, QByteArrayView payload, bool unitStart)
{
    if (!payload.isEmpty() && (pid == kAssociationPid || m_mapPids.contains(pid)))
        takeSectionBytes(pid, payload, unitStart);
}

std::optional<VideoCodec> TsProgramTables::videoCodecOf(int pid) const
{
    const auto found = m_videoStreams.constFind(pid);
    return found == m_videoStreams.cend() ? std::nullopt : std::optional<VideoCodec>(*found);
}

// A section may start in one packet and go on in the next; a packet that starts one says
// where (its pointer field), after the end of the one before.
void TsProgramTables::takeSectionBytes(int pid, QByteArrayView payload, bool unitStart)
{
    auto gathered = m_sections.find(pid);
    if (unitStart) {
        const qsizetype pointer = quint8(payload[0]);
        if (1 + pointer > payload.size())
            return;
        if (gathered != m_sections.end()) {
            gathered->append(payload.sliced(1, pointer));
            readSections(pid);
        }
        m_sections[pid] = payload.sliced(1 + pointer).toByteArray();
        readSections(pid);
        return;
    }
    if (gathered == m_sections.end())
        return;
    gathered->append(payload);
    readSections(pid);
}

// Reads what whole sections the PID's gathered bytes hold, and keeps the start of the next.
void TsProgramTables::readSections(int pid)
{
    QByteArray &bytes = m_sections[pid];
    for (;;) {
        if (bytes.isEmpty() || quint8(bytes[0]) == 0xFF) { // stuffing, or nothing, follows
            m_sections.remove(pid);
            return;
        }
        if (bytes.size() < kSectionHeadBytes)
            return;
        const qsizetype length = kSectionHeadBytes + lengthOf(bytes, 1);
        if (length > kSectionHeadBytes + kMaxSectionBytes) { // no table of ours
            m_sections.remove(pid);
            return;
        }
        if (bytes.size() < length)
            return;
        readSection(pid, QByteArrayView(bytes).first(length));
        bytes.remove(0, length);
    }
}

void TsProgramTables::readSection(int pid, QByteArrayView section)
{
    if (section.size() < kTableHeadBytes + kCrcBytes)
        return;
    const quint8 table = quint8(section[0]);
    if (pid == kAssociationPid && table == kAssociationTable)
        readAssociation(section);
    else if (table == kMapTable)
        readMap(section);
}

void TsProgramTables::readAssociation(QByteArrayView section)
{
    const qsizetype end = section.size() - kCrcBytes;
    for (qsizetype at = kTableHeadBytes; at + 4 <= end; at += 4) {
        const bool network = qFromBigEndian<quint16>(section.data() + at) == 0; // program 0 names no map
        const int pid = pidOf(section, at + 2);
        if (!network && !m_mapPids.contains(pid) && m_mapPids.size() < kMaxPrograms)
            m_mapPids.append(pid);
    }
}

void TsProgramTables::readMap(QByteArrayView section)
{
    const qsizetype end = section.size() - kCrcBytes;
    qsizetype at = kTableHeadBytes + 4 + lengthOf(section, kTableHeadBytes + 2); // the clock PID, the program's descriptors
    while (at + 5 <= end) {
        const std::optional<VideoCodec> codec = VideoCodecs::ofStreamType(quint8(section[at]));
        const int pid = pidOf(section, at + 1);
        if (codec && (m_videoStreams.contains(pid) || m_videoStreams.size() < kMaxPrograms))
            m_videoStreams.insert(pid, *codec);
        at += 5 + lengthOf(section, at + 3);
    }
}
