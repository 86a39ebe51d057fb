/*
 * Drives one stream channel of the player library. open turns a URL into the library's protocol
 * code and address bytes, opens the stream with a FrameReceiver as callback context, then sets
 * decoding, render format, frame cache and key-frame mode. The channel id in m_id gates every
 * later call: while it is 0 or below, each setter does nothing and the recording calls return
 * false. close detaches the receiver and hands the id and the receiver to StreamCloser, so the
 * receiver lives while the closer holds it.
 */
#include "streamchannel.h"

#include "framereceiver.h"
#include "libZelkaExPlayer.h"
#include "streamcloser.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>
#include <QtGlobal>

namespace {

constexpr int kMediaFlags = 7;
constexpr int kReconnect = 1;
constexpr int kPace = 1;
constexpr int kQueueBytes = 0x800000;
constexpr int kRenderFormatYv12 = ZELKA_RENDER_YV12;
constexpr int kRenderFormatOther = 22;
constexpr int kRecordMegabytes = 1024;
constexpr int kRecordSeconds = 3600;

struct SpeedEntry
{
    double speed;
    int code;
};
// Only these eight speeds have codes; 1.0, and any other speed such as 3.0, gets the normal code
// from speedCode.
constexpr SpeedEntry kSpeedCodes[] = {{1.0 / 16, ZELKA_SPEED_1_16}, {1.0 / 8, ZELKA_SPEED_1_8},
                                      {1.0 / 4, ZELKA_SPEED_1_4},   {1.0 / 2, ZELKA_SPEED_1_2},
                                      {2.0, ZELKA_SPEED_2},         {4.0, ZELKA_SPEED_4},
                                      {8.0, ZELKA_SPEED_8},         {16.0, ZELKA_SPEED_16}};

} // namespace

// Schemes are case-insensitive: "RTSP://" and "HTTP://" are what some cameras hand out.
int StreamChannel::protocolOf(const QString &url)
{
    if (url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive))
        return ZELKA_PROTOCOL_HTTP;
    if (url.startsWith(QLatin1String("rtmp:"), Qt::CaseInsensitive))
        return ZELKA_PROTOCOL_RTMP;
    if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return ZELKA_PROTOCOL_FILE;
    // Anything else becomes RTSP, including "rtsp:" and a bare path with no "file:" scheme.
    return ZELKA_PROTOCOL_RTSP;
}

// ASCII addresses go out byte for byte. Local files reach the library as UTF-8 (it
// decodes the percent escapes of a file: URL itself, and a plain path is taken as it
// stands); network addresses with other characters are percent-encoded as UTF-8.
QByteArray StreamChannel::playerAddress(const QString &url)
{
    // The loop checks every character; a single non-ASCII one clears the flag.
    bool ascii = true;
    for (const QChar c : url)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return url.toLatin1();
    // A bare path such as "D:/видео/a.mp4" contains no "://", so it takes the file branch, as a
    // file: URL does.
    if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || !url.contains(QLatin1String("://")))
        return QFile::encodeName(url);
    return QUrl(url, QUrl::TolerantMode).toEncoded();
}

int StreamChannel::speedCode(double speed)
{
    for (const SpeedEntry &entry : kSpeedCodes) {
        // qFuzzyCompare matches 0.5 with the table's 1.0 / 2 even when the value was computed
        // rather than typed.
        if (qFuzzyCompare(speed, entry.speed))
            return entry.code;
    }
    return ZELKA_SPEED_NORMAL;
}

int StreamChannel::open(const QString &url, const StartOptions &options, std::shared_ptr<FrameReceiver> receiver)
{
    const QByteArray address = playerAddress(url);
    // The library gets only the receiver's raw pointer; m_receiver keeps the object alive while
    // callbacks may arrive.
    const int id = libZelkaExPlayer_OpenStream(0, protocolOf(url), address.constData(), options.connectType,
                                               kMediaFlags, &FrameReceiver::playCallback, receiver.get(), kReconnect,
                                               kPace, kQueueBytes, "", "", 0, 0);
    // On refusal the old m_id and m_receiver stay as they were, and the receiver passed in is
    // released when this function returns.
    if (id <= 0)
        return id;
    m_id = id;
    m_receiver = std::move(receiver);
    const int decodeType = options.decodeType;
    // Decode types 0 and 2 render YV12; any other type, for example 1, uses the other format.
    const int renderFormat = (decodeType == 0 || decodeType == 2) ? kRenderFormatYv12 : kRenderFormatOther;
    libZelkaExPlayer_SetEnableDecode(0, id, options.decodeEnabled ? 1 : 0);
    libZelkaExPlayer_StartPlayStream(0, id, 0, renderFormat, decodeType % 256);
    libZelkaExPlayer_SetPlayFrameCache(0, id, options.frameCache);
    libZelkaExPlayer_SetDecodeType(0, id, options.keyFramesOnly ? 1 : 0);
    return id;
}

void StreamChannel::close()
{
    if (!isOpen())
        return;
    // Detaching first means no callback reaches the listener after close returns.
    m_receiver->detach();
    // The raw pointer is taken before the move, which empties m_receiver.
    FrameReceiver *receiver = m_receiver.get();
    StreamCloser::instance().close(m_id, std::move(m_receiver), [receiver] { receiver->wakeWriter(); });
    // isOpen turns false at once, before the library has finished closing the channel.
    m_id = -1;
}

void StreamChannel::setDecodeEnabled(bool on)
{
    if (isOpen())
        libZelkaExPlayer_SetEnableDecode(0, m_id, on ? 1 : 0);
}

void StreamChannel::setKeyFramesOnly(bool on)
{
    if (isOpen())
        libZelkaExPlayer_SetDecodeType(0, m_id, on ? 1 : 0);
}

void StreamChannel::setSpeed(double speed)
{
    if (isOpen())
        libZelkaExPlayer_SetPlaySpeed(0, m_id, speedCode(speed));
}

void StreamChannel::seek(int64_t seconds)
{
    if (isOpen())
        libZelkaExPlayer_SeekFile(0, m_id, seconds);
}

bool StreamChannel::startRecording(const QString &folder, const QString &fileName)
{
    if (!isOpen())
        return false;
    const QByteArray folderBytes = folder.toLocal8Bit();
    const QByteArray fileBytes = fileName.toLocal8Bit();
    // The library's answer 0 counts as success; any other value is a refusal.
    return libZelkaExPlayer_StartRecording(0, m_id, folderBytes.constData(), fileBytes.constData(), kRecordMegabytes,
                                           kRecordSeconds, 0, 1)
        == 0;
}

bool StreamChannel::stopRecording()
{
    return isOpen() && libZelkaExPlayer_StopRecording(0, m_id) == 0;
}
