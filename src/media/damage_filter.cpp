// SPDX-License-Identifier: GPL-3.0-or-later
#include "damage_filter.h"

namespace media {

void DamageFilter::reset()
{
    m_held.clear();
    m_out.clear();
    m_lastClean.reset();
    m_lastCleanId = -1;
    m_inDamage = false;
    m_noPicture.clear();
}

bool DamageFilter::damaged(const AVFrame &frame)
{
    return (frame.flags & AV_FRAME_FLAG_CORRUPT) || frame.decode_error_flags != 0;
}

AvFramePtr DamageFilter::repeat() const
{
    if (!m_lastClean)
        return nullptr;
    AvFramePtr copy = makeFrame();
    if (av_frame_ref(copy.get(), m_lastClean.get()) < 0)
        return nullptr;
    // Not a picture of its own: no type, no packet.
    copy->pict_type = AV_PICTURE_TYPE_NONE;
    copy->key_frame = 0;
    copy->pkt_size = -1;
    return copy;
}

void DamageFilter::decide(Slot slot, bool bad, bool spreads)
{
    m_inDamage = m_inDamage || (bad && spreads);
    if (m_inDamage || bad) {
        AvFramePtr shown = repeat();
        // Before any clean picture of the run there is nothing better than the decoder's.
        if (!shown)
            shown = std::move(slot.second);
        if (shown)
            answer(slot.first, std::move(shown));
        else
            m_noPicture.push_back(slot.first); // the next picture of the run answers it
        return;
    }
    m_lastClean = makeFrame();
    if (av_frame_ref(m_lastClean.get(), slot.second.get()) < 0)
        m_lastClean.reset();
    m_lastCleanId = slot.first;
    answer(slot.first, std::move(slot.second));
}

void DamageFilter::answer(int64_t id, AvFramePtr picture)
{
    // Slots before the run's first picture show that picture.
    for (int64_t before : m_noPicture) {
        AvFramePtr copy = makeFrame();
        if (av_frame_ref(copy.get(), picture.get()) < 0)
            continue;
        copy->pict_type = AV_PICTURE_TYPE_NONE;
        copy->key_frame = 0;
        copy->pkt_size = -1;
        m_out.push_back({ before, std::move(copy) });
    }
    m_noPicture.clear();
    m_out.push_back({ id, std::move(picture) });
}

bool bFrameDecidedAtOnce(AVCodecID codec, bool frameThreads, bool reportedSinceStart)
{
    const bool anchorFirst = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO
        || codec == AV_CODEC_ID_MPEG4;
    return anchorFirst && !frameThreads && !reportedSinceStart;
}

bool DamageFilter::push(
    int64_t id, AvFramePtr frame, bool cleanStart, bool referenced, bool aheadKnownClean)
{
    const bool bad = !frame || damaged(*frame);
    // A slot without a picture may have held a reference.
    const bool spreads = !frame || referenced;
    // Decided at once only in order: after the B-frames held before it.
    const bool decidedNow = aheadKnownClean && m_held.empty() && !m_inDamage;
    if (!bad && frame->pict_type == AV_PICTURE_TYPE_B && !decidedNow) {
        m_held.push_back({ id, std::move(frame) });
        return false;
    }
    const bool begins = bad && !m_inDamage;
    // This picture decides the B-frames before it, which may refer to it.
    while (!m_held.empty()) {
        decide(std::move(m_held.front()), bad && spreads, true);
        m_held.pop_front();
    }
    if (cleanStart && !bad)
        m_inDamage = false;
    decide({ id, std::move(frame) }, bad, spreads);
    return begins;
}

void DamageFilter::flush()
{
    while (!m_held.empty()) {
        decide(std::move(m_held.front()), false, true);
        m_held.pop_front();
    }
}

bool DamageFilter::pop(int64_t *id, AvFramePtr *picture)
{
    if (m_out.empty())
        return false;
    *id = m_out.front().first;
    *picture = std::move(m_out.front().second);
    m_out.pop_front();
    return true;
}

} // namespace media
