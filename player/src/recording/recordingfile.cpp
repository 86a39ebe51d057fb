/*
 * Writes one fragmented MP4 from demuxed packets. open builds one output stream per recorded
 * source, writes the header, and takes the first key frame's time in microseconds as the origin
 * that every written timestamp is shifted by. write routes each packet by its input index. Video
 * slices with the same timestamp are merged into one held-back packet, which goes out when a
 * different picture arrives. Audio that MP4 accepts is remuxed, and other audio is passed through
 * the AudioTranscoder's callback. writeTimed is the one path to the muxer. finish flushes what is
 * held back, writes the trailer and frees the context; the destructor calls it.
 */
#include "recordingfile.h"

#include <cstring>

namespace zelkaplayer {

namespace {
// The AV_TIME_BASE unit that the origin and the time limit are kept in, so that video and audio
// time bases can be compared.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

const AVOutputFormat *mp4Format()
{
    // The muxer is chosen by its short name alone, and the same format is used both to allocate
    // the context and to ask which audio codecs it takes.
    return av_guess_format("mp4", nullptr, nullptr);
}
} // namespace

RecordingFile::~RecordingFile()
{
    // A file dropped without an explicit finish still gets its held picture, encoder tail and
    // trailer; finish returns at once when m_output is null, so a second call does nothing.
    finish();
}

int64_t RecordingFile::timeOf(const AVPacket &packet)
{
    // The decoding time comes first because the muxer orders on it, with pts as the fallback; when
    // both are missing, callers treat the result as "skip this packet".
    return packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
}

RecordingFile::Track *RecordingFile::trackFor(int inputIndex)
{
    // Null for inputs that got no track, such as audio whose transcoder could not open; write then
    // ignores their packets.
    for (Track &track : m_tracks) {
        if (track.inputIndex == inputIndex)
            return &track;
    }
    return nullptr;
}

// Inputs opened without probing (RTSP) leave the picture size unset; MP4 needs it.
void RecordingFile::fillPictureSize(AVCodecParameters &parameters, const AVPacket &keyFrame)
{
    if (parameters.width > 0 && parameters.height > 0)
        return;
    // The context carries no codec; it only gives the parser somewhere to put what it reads.
    CodecContextPtr context(avcodec_alloc_context3(nullptr));
    ParserPtr parser(av_parser_init(parameters.codec_id));
    if (!context || !parser || avcodec_parameters_to_context(context.get(), &parameters) < 0)
        return;
    // Tells the parser the buffer is one whole frame, so a single call reports the size instead of
    // waiting for more input.
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    // Zeroed padding, because the parser may read past the end of its input.
    std::vector<uint8_t> padded(static_cast<size_t>(keyFrame.size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    memcpy(padded.data(), keyFrame.data, static_cast<size_t>(keyFrame.size));
    uint8_t *unit = nullptr;
    int unitSize = 0;
    // The parsed unit and the return value are ignored; only the width and height the parser sets
    // are used, and the parameters stay unchanged when it found none.
    av_parser_parse2(parser.get(), context.get(), &unit, &unitSize, padded.data(), keyFrame.size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (parser->width > 0 && parser->height > 0) {
        parameters.width = parser->width;
        parameters.height = parser->height;
    }
}

bool RecordingFile::addTrack(const Source &source, const AVPacket &keyFrame)
{
    Track track;
    track.inputIndex = source.inputIndex;
    track.inputTimeBase = source.timeBase;
    track.video = source.video;
    CodecParametersPtr parameters(avcodec_parameters_alloc());
    if (!parameters || avcodec_parameters_copy(parameters.get(), source.parameters) < 0)
        return false;
    AVRational timeBase = source.timeBase;
    if (source.video) {
        fillPictureSize(*parameters, keyFrame);
    } else if (avformat_query_codec(mp4Format(), parameters->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
        track.transcoder = std::make_unique<AudioTranscoder>();
        if (!track.transcoder->open(*parameters, source.timeBase))
            return true; // the pictures are recorded without this audio
        // The encoder's output parameters replace the input's, and the stream takes the encoder's
        // time base.
        if (avcodec_parameters_copy(parameters.get(), &track.transcoder->output()) < 0)
            return false;
        timeBase = track.transcoder->timeBase();
    }
    AVStream *stream = avformat_new_stream(m_output, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, parameters.get()) < 0)
        return false;
    // A zero tag lets the MP4 muxer choose its own tag instead of keeping the input container's.
    stream->codecpar->codec_tag = 0;
    // Only a request: avformat_write_header may change it, which is why writeTimed reads
    // stream->time_base at write time.
    stream->time_base = timeBase;
    track.outputIndex = stream->index;
    m_tracks.push_back(std::move(track));
    return true;
}

// FFmpeg returns the system's errors as AVERROR(errno); its own codes lie far below.
bool RecordingFile::succeeded(int result)
{
    if (result >= 0)
        return true;
    // Only the first failure is kept. For example, AVERROR(ENOSPC) is -28, which stores 28, while
    // FFmpeg's own codes are below -4096 and leave the number at 0.
    if (m_errorNumber == 0 && result > -4096)
        m_errorNumber = -result;
    return false;
}

// The muxer writes a fragment only when the next key frame comes (or at the end): bytes
// past the header after a write that succeeded are pictures on disk.
void RecordingFile::notePicturesWritten()
{
    // m_videoWritten requires that at least one video packet reached the muxer; once set,
    // m_holdsPictures never goes back to false.
    if (m_videoWritten && m_output && m_output->pb && avio_tell(m_output->pb) > m_headerBytes)
        m_holdsPictures = true;
}

bool RecordingFile::open(const std::string &path, const std::vector<Source> &sources, const AVPacket &keyFrame)
{
    if (avformat_alloc_output_context2(&m_output, mp4Format(), nullptr, path.c_str()) < 0 || !m_output)
        return false;
    for (const Source &source : sources) {
        if (!addTrack(source, keyFrame))
            return false;
        // With several video sources, the last one becomes the timing reference.
        if (source.video) {
            m_videoInput = source.inputIndex;
            m_videoTimeBase = source.timeBase;
        }
    }
    // Fails when no video source got a track or the key frame has no time. m_output then stays
    // allocated until finish frees it.
    if (!trackFor(m_videoInput) || timeOf(keyFrame) == AV_NOPTS_VALUE)
        return false;
    if (!succeeded(avio_open(&m_output->pb, path.c_str(), AVIO_FLAG_WRITE)))
        return false;
    // Each finished fragment goes to the file at once, not when a buffer fills.
    m_output->flush_packets = 1;
    AVDictionary *options = nullptr;
    // frag_keyframe starts a fragment at each key frame, empty_moov writes a sample-less index up
    // front, and default_base_moof makes offsets relative to each fragment.
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    m_headerWritten = succeeded(avformat_write_header(m_output, &options));
    av_dict_free(&options);
    if (!m_headerWritten)
        return false;
    // The header's size, which notePicturesWritten compares against.
    m_headerBytes = avio_tell(m_output->pb);
    // For example, a dts of 90000 in 1/90000 gives an origin of 1,000,000 µs.
    m_originUs = av_rescale_q(timeOf(keyFrame), m_videoTimeBase, kMicroseconds);
    // The key frame becomes the first held picture; it is written when a different picture
    // arrives, or in finish.
    m_pendingVideo.reset(av_packet_clone(&keyFrame));
    return m_pendingVideo != nullptr;
}

bool RecordingFile::continuesPicture(const AVPacket &next) const
{
    if (!m_pendingVideo || next.pts == AV_NOPTS_VALUE)
        return false;
    const AVPacket &pending = *m_pendingVideo;
    // When the held packet has no pts, it is merged only when both packets are key frames, that
    // is, slices of one key picture.
    if (pending.pts == AV_NOPTS_VALUE)
        return (pending.flags & AV_PKT_FLAG_KEY) && (next.flags & AV_PKT_FLAG_KEY);
    // For example, a held pts of 3600 with a next pts of 3600 is appended; a next pts of 7200
    // starts a new picture.
    return pending.pts == next.pts;
}

void RecordingFile::appendTo(AVPacket &pending, const AVPacket &next)
{
    // The old size is saved first, because av_grow_packet raises size; if growing fails, the slice
    // is dropped and the held packet is left as it was.
    const int offset = pending.size;
    if (av_grow_packet(&pending, next.size) < 0)
        return;
    memcpy(pending.data + offset, next.data, static_cast<size_t>(next.size));
    // A held packet without time takes its time from the slice.
    if (pending.pts == AV_NOPTS_VALUE) {
        pending.pts = next.pts;
        pending.dts = next.dts;
    }
}

bool RecordingFile::reached(int64_t maxBytes, int64_t maxSeconds, const AVPacket &packet) const
{
    // The byte check runs on every packet and uses the current file position.
    if (maxBytes > 0 && m_output && m_output->pb && avio_tell(m_output->pb) >= maxBytes)
        return true;
    const int64_t time = timeOf(packet);
    // The time limit is checked only on packets of the video input; stream_index here is still the
    // input's index.
    if (maxSeconds <= 0 || time == AV_NOPTS_VALUE || packet.stream_index != m_videoInput)
        return false;
    // For example, with an origin of 1,000,000 µs and maxSeconds of 60, a packet at 61,000,000 µs
    // gives 60,000,000, which is at the limit, so it returns true.
    return av_rescale_q(time, m_videoTimeBase, kMicroseconds) - m_originUs >= maxSeconds * AV_TIME_BASE;
}

bool RecordingFile::write(const AVPacket &packet)
{
    if (!m_headerWritten)
        return false;
    Track *track = trackFor(packet.stream_index);
    if (!track)
        return true;
    if (track->video) {
        // The slices of one picture may come in several packets: store them as one sample.
        if (continuesPicture(packet)) {
            appendTo(*m_pendingVideo, packet);
            return true;
        }
        // The held picture goes out before it is replaced; the result reports that write, not the
        // new packet.
        const bool written = writePendingVideo();
        m_pendingVideo.reset(av_packet_clone(&packet));
        return written;
    }
    if (!track->transcoder)
        return writeTimed(packet, *track, track->inputTimeBase);
    const int64_t time = timeOf(packet);
    // Audio before the origin is dropped before encoding, so the encoder does not start early.
    if (time == AV_NOPTS_VALUE || av_rescale_q(time, track->inputTimeBase, kMicroseconds) < m_originUs)
        return true; // sound from before the first picture
    const AVRational encoded = track->transcoder->timeBase();
    // push calls the lambda once for each packet it encodes, and those packets are timed in the
    // encoder's time base.
    return track->transcoder->push(packet, [&](AVPacket &aac) { return writeTimed(aac, *track, encoded); });
}

bool RecordingFile::writePendingVideo()
{
    if (!m_pendingVideo)
        return true;
    // Moving the packet out clears the member first, so it is never written twice, even when the
    // write fails.
    PacketPtr pending = std::move(m_pendingVideo);
    Track *track = trackFor(m_videoInput);
    return !track || writeTimed(*pending, *track, track->inputTimeBase);
}

bool RecordingFile::writeTimed(const AVPacket &packet, Track &track, AVRational timeBase)
{
    int64_t dts = timeOf(packet);
    if (dts == AV_NOPTS_VALUE)
        return true;
    // The origin is taken into the packet's time base; for example, 1,000,000 µs in 1/48000 is
    // 48000.
    const int64_t offset = av_rescale_q(m_originUs, kMicroseconds, timeBase);
    int64_t pts = (packet.pts != AV_NOPTS_VALUE ? packet.pts : dts) - offset;
    dts -= offset;
    // Video keeps negative times, while audio drops them as success.
    if (dts < 0 && !track.video)
        return true; // audio from before the first key frame

    AVStream *stream = m_output->streams[track.outputIndex];
    dts = av_rescale_q(dts, timeBase, stream->time_base);
    pts = av_rescale_q(pts, timeBase, stream->time_base);
    // Keeps dts strictly rising per track: a last value of 1000 followed by 1000 becomes 1001.
    if (track.lastDts != AV_NOPTS_VALUE && dts <= track.lastDts)
        dts = track.lastDts + 1;
    // pts is raised to dts, because a sample cannot be shown before it is decoded.
    if (pts < dts)
        pts = dts;
    // The value is stored before the write, so a failed write still moves the track forward.
    track.lastDts = dts;

    PacketPtr copy(av_packet_clone(&packet)); // a new reference, not a copy of the bytes
    if (!copy)
        return false;
    copy->dts = dts;
    copy->pts = pts;
    copy->duration = av_rescale_q(packet.duration, timeBase, stream->time_base);
    copy->stream_index = track.outputIndex;
    // A position in the input means nothing in this file.
    copy->pos = -1;
    // av_interleaved_write_frame takes the clone's reference, so the caller's packet is left
    // untouched.
    if (!succeeded(av_interleaved_write_frame(m_output, copy.get())))
        return false;
    m_videoWritten = m_videoWritten || track.video;
    notePicturesWritten();
    return true;
}

bool RecordingFile::finish()
{
    if (!m_output)
        return true;
    // Order: the held picture, then each encoder's tail, then the trailer, then closing. Encoders
    // are no longer flushed after the first failure.
    bool written = m_headerWritten && writePendingVideo();
    for (Track &track : m_tracks) {
        if (written && track.transcoder) {
            const AVRational encoded = track.transcoder->timeBase();
            written = track.transcoder->finish([&](AVPacket &aac) { return writeTimed(aac, track, encoded); });
        }
    }
    // The trailer is tried even after an earlier failure, as long as the header was written.
    if (m_headerWritten)
        written = succeeded(av_write_trailer(m_output)) && written;
    if (written)
        notePicturesWritten();
    // The file is closed whatever failed before; all failures fold into one result.
    if (m_output->pb)
        written = succeeded(avio_closep(&m_output->pb)) && written;
    // m_errorNumber and m_holdsPictures are not reset, so the caller can read them after finish.
    avformat_free_context(m_output);
    m_output = nullptr;
    m_headerWritten = false;
    m_pendingVideo.reset();
    m_tracks.clear();
    return written;
}

} // namespace zelkaplayer
