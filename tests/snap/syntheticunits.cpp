/*
 * Builds H.264 and H.265 parameter-set NAL units bit by bit with BitWriter, so that tests can set
 * exact field values and reach rare syntax branches, and joins units into Annex B bodies.
 * h264SpsUnit and h265SpsUnit write the fields in standard order and call the anonymous helpers
 * for scaling lists, VUI, HRD and profile_tier_level. Each then ends the payload with w.stop(),
 * passes it through BitWriter::escaped and puts a fixed NAL header in front. The PPS, VPS and IDR
 * units are fixed byte strings, and body places a start code before each unit.
 */
#include "syntheticunits.h"

#include "bitwriter.h"

namespace SyntheticUnits {

namespace {

// Every profile_idc from 100 up, and 44, selects the block with chroma_format_idc, bit depths and
// scaling matrices; any other profile goes straight to log2_max_frame_num_minus4.
bool isHighProfile(uint32_t profile)
{
    return profile >= 100 || profile == 44;
}

// A list that asks for the default matrix stops after one delta (nextScale 0).
void writeScalingList(BitWriter &w, int count, bool useDefault)
{
    // With useDefault, j = 0 writes -8, so nextScale = (8 - 8 + 256) % 256 = 0 and nothing more is
    // written. Otherwise every entry writes +1, which gives scales 9, 10, … 24 for a list of 16.
    int lastScale = 8;
    int nextScale = 8;
    for (int j = 0; j < count; ++j) {
        if (nextScale != 0) {
            const int delta = useDefault && j == 0 ? -8 : 1;
            w.se(delta);
            // The + 256 keeps the remainder positive when the delta is negative.
            nextScale = (lastScale + delta + 256) % 256;
        }
        lastScale = nextScale == 0 ? lastScale : nextScale;
    }
}

void writeHrd(BitWriter &w)
{
    w.ue(1);     // cpb_cnt_minus1: two schedules
    w.u(4, 2);   // bit_rate_scale
    w.u(4, 3);   // cpb_size_scale
    for (int i = 0; i < 2; ++i) {
        w.ue(3000 + i); // bit_rate_value_minus1
        w.ue(9000 + i); // cpb_size_value_minus1
        w.flag(i == 0); // cbr_flag
    }
    // These are the four trailing length fields of hrd_parameters: the three delay lengths minus
    // one, then time_offset_length.
    w.u(5, 23);
    w.u(5, 23);
    w.u(5, 23);
    w.u(5, 24);
}

void writeVui(BitWriter &w, const H264Sps &sps)
{
    // aspect_ratio_idc 0 writes no aspect data. 255 (Extended_SAR) adds an explicit sar_width of 4
    // and sar_height of 3.
    w.flag(sps.aspectRatioIdc != 0);
    if (sps.aspectRatioIdc != 0) {
        w.u(8, sps.aspectRatioIdc);
        if (sps.aspectRatioIdc == 255) {
            w.u(16, 4);
            w.u(16, 3);
        }
    }
    w.flag(false); // overscan_info_present_flag
    w.flag(true);  // video_signal_type_present_flag
    w.u(3, 5);
    w.flag(false);
    w.flag(true); // colour_description_present_flag
    w.u(8, 1);
    w.u(8, 1);
    w.u(8, 1);
    w.flag(false); // chroma_loc_info_present_flag
    w.flag(sps.timing);
    if (sps.timing) {
        // num_units_in_tick 1 is 31 zero bits and a one, which spans two whole zero bytes;
        // tst_h26xparser relies on this to get 00 00 03 in the escaped unit.
        w.u(32, 1);
        w.u(32, 50);
        w.flag(true);
    }
    w.flag(sps.nalHrd);
    if (sps.nalHrd)
        writeHrd(w);
    w.flag(sps.vclHrd);
    if (sps.vclHrd)
        writeHrd(w);
    // low_delay_hrd_flag exists only when at least one HRD set was written.
    if (sps.nalHrd || sps.vclHrd)
        w.flag(false); // low_delay_hrd_flag
    w.flag(false);     // pic_struct_present_flag
    w.flag(sps.bitstreamRestriction);
    if (sps.bitstreamRestriction) {
        // motion_vectors_over_pic_boundaries_flag comes first, then the six ue fields of
        // bitstream_restriction in order.
        w.flag(true);
        for (int value : {2, 1, 16, 16, 0, 4})
            w.ue(value);
    }
}

// Writes the general profile part of profile_tier_level in 2 + 1 + 5 + 32 + 4 + 43 + 1 = 88 bits;
// the caller adds the level byte.
void writeProfile(BitWriter &w, uint32_t profileIdc)
{
    w.u(2, 0); // profile_space
    w.flag(false);
    w.u(5, profileIdc);
    for (uint32_t j = 0; j < 32; ++j)
        w.flag(j == profileIdc);
    w.u(4, 0b1001); // progressive, interlaced, non-packed, frame-only
    // A fixed 43-bit value is written for profileIdc 4 and above, and zero below.
    w.u(43, profileIdc >= 4 ? 0x7FF0000000ull : 0);
    w.flag(false);
}

} // namespace

QByteArray startCode()
{
    return QByteArray::fromHex("00000001");
}

QByteArray h264SpsUnit(const H264Sps &sps)
{
    BitWriter w;
    w.u(8, sps.profileIdc);
    w.u(8, 0);  // constraint flags and reserved bits
    w.u(8, 40); // level_idc
    w.ue(sps.id);
    if (isHighProfile(sps.profileIdc)) {
        w.ue(sps.chromaFormatIdc);
        // separate_colour_plane_flag is present only for 4:4:4.
        if (sps.chromaFormatIdc == 3)
            w.flag(false);
        w.ue(0);
        w.ue(0);
        w.flag(false);
        w.flag(sps.scalingMatrix);
        if (sps.scalingMatrix) {
            // There are 12 lists in 4:4:4 and 8 otherwise. Even lists are present, with 16 entries
            // below i = 6 and 64 from there on; lists 0, 4 and 8 ask for the default. With 8
            // lists, that writes list 0 as default, list 2 with 16 entries, list 4 as default and
            // list 6 with 64 entries.
            const int lists = sps.chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                w.flag(i % 2 == 0);
                if (i % 2 == 0)
                    writeScalingList(w, i < 6 ? 16 : 64, i % 4 == 0);
            }
        }
    }
    w.ue(0); // log2_max_frame_num_minus4
    w.ue(sps.pocType);
    if (sps.pocType == 0) {
        w.ue(2);
    } else if (sps.pocType == 1) {
        // The offsets of the cycle are i - 5, so pocCycle 5 writes -5, -4, -3, -2, -1. A pocType
        // of 2 or more writes nothing in this block.
        w.flag(false);
        w.se(-3);
        w.se(2);
        w.ue(sps.pocCycle);
        for (uint32_t i = 0; i < sps.pocCycle; ++i)
            w.se(int64_t(i) - 5);
    }
    w.ue(4); // max_num_ref_frames
    w.flag(false);
    w.ue(sps.widthInMbsMinus1);
    w.ue(sps.heightInMapUnitsMinus1);
    w.flag(sps.frameMbsOnly);
    if (!sps.frameMbsOnly)
        w.flag(true);
    w.flag(true); // direct_8x8_inference_flag
    // The cropping flag is set only when some offset is non-zero.
    const bool cropping = sps.cropLeft || sps.cropRight || sps.cropTop || sps.cropBottom;
    w.flag(cropping);
    if (cropping) {
        w.ue(sps.cropLeft);
        w.ue(sps.cropRight);
        w.ue(sps.cropTop);
        w.ue(sps.cropBottom);
    }
    w.flag(sps.vui);
    if (sps.vui)
        writeVui(w, sps);
    w.stop();
    // Only the payload is escaped; the header byte goes in front unchanged.
    return QByteArray(1, char(0x67)) + BitWriter::escaped(w.bytes());
}

QByteArray h264PpsUnit()
{
    return QByteArray::fromHex("68ee3c80");
}

QByteArray h264IdrUnit()
{
    return QByteArray::fromHex("658884210017ff");
}

QByteArray h265VpsUnit()
{
    return QByteArray::fromHex("40010c01ffff016000000300900000030000030078959809");
}

QByteArray h265SpsUnit(const H265Sps &sps)
{
    BitWriter w;
    w.u(4, 0);
    w.u(3, sps.maxSubLayersMinus1);
    w.flag(true);
    writeProfile(w, sps.profileIdc);
    w.u(8, 93); // general_level_idc
    for (uint32_t i = 0; i < sps.maxSubLayersMinus1; ++i) {
        w.flag(sps.subLayerProfiles);
        w.flag(sps.subLayerLevels);
    }
    // The reserved 2-bit pads fill the sub-layer flags out to eight entries, and only when
    // sub-layers exist: maxSubLayersMinus1 3 writes five of them.
    if (sps.maxSubLayersMinus1 > 0) {
        for (uint32_t i = sps.maxSubLayersMinus1; i < 8; ++i)
            w.u(2, 0);
    }
    for (uint32_t i = 0; i < sps.maxSubLayersMinus1; ++i) {
        if (sps.subLayerProfiles)
            writeProfile(w, sps.profileIdc);
        if (sps.subLayerLevels)
            w.u(8, 90);
    }
    w.ue(0); // sps_seq_parameter_set_id
    w.ue(sps.chromaFormatIdc);
    if (sps.chromaFormatIdc == 3)
        w.flag(false);
    w.ue(sps.width);
    w.ue(sps.height);
    w.flag(sps.conformanceWindow);
    if (sps.conformanceWindow) {
        w.ue(sps.confLeft);
        w.ue(sps.confRight);
        w.ue(sps.confTop);
        w.ue(sps.confBottom);
    }
    w.ue(0); // bit depths
    w.ue(0);
    // The unit ends after these few elements, all of which come after the size fields.
    w.ue(4); // log2_max_pic_order_cnt_lsb_minus4 and what follows, in short
    w.flag(true);
    w.ue(1);
    w.ue(0);
    w.ue(0);
    w.stop();
    return QByteArray::fromHex("4201") + BitWriter::escaped(w.bytes());
}

QByteArray h265PpsUnit()
{
    return QByteArray::fromHex("4401c172b46240");
}

QByteArray h265IdrUnit()
{
    return QByteArray::fromHex("2601af1380");
}

// Concatenates the units in the given order, with a four-byte start code before each and nothing
// else between them.
QByteArray body(const QList<QByteArray> &units)
{
    QByteArray out;
    for (const QByteArray &unit : units)
        out += startCode() + unit;
    return out;
}

QByteArray h264Body(const H264Sps &sps)
{
    return body({h264SpsUnit(sps), h264PpsUnit(), h264IdrUnit()});
}

QByteArray h265Body(const H265Sps &sps)
{
    return body({h265VpsUnit(), h265SpsUnit(sps), h265PpsUnit(), h265IdrUnit()});
}

} // namespace SyntheticUnits
