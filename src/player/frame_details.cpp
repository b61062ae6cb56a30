// SPDX-License-Identifier: GPL-3.0-or-later
// The control bar's description of the frame on screen: its time, its picture
// type, and a mark where it follows a gap in the timestamps or repeats the
// picture before it, by the rule of the list of gaps.
#include "video_player.h"

#include "frame_description.h"
#include "frame_gaps.h"
#include "player_controls.h"

#include <algorithm>
#include <utility>

namespace qdv {

namespace {

    // Durations sampled for the clip's usual one: enough for a steady median,
    // few enough for an hour-long clip to take no time.
    constexpr int64_t durationSamples = 20000;
    // Frames judged and remembered at most; older judgements are forgotten.
    constexpr qsizetype rememberedJudgements = 100000;

} // namespace

void VideoPlayer::learnTypicalDuration()
{
    const int64_t count = m_engine->frameCount();
    std::vector<double> durations;
    const int64_t stride = std::max<int64_t>(1, count / durationSamples);
    for (int64_t n = 0; n + 1 < count; n += stride)
        durations.push_back(m_engine->frameTime(n + 1) - m_engine->frameTime(n));
    m_typicalDuration = media::typicalDuration(std::move(durations));
    describeShownFrame();
}

QString VideoPlayer::frameDetails() const
{
    return m_controls->details();
}

void VideoPlayer::describeShownFrame()
{
    if (!m_shownFrame) {
        m_controls->setDetails(QString());
        return;
    }
    const media::VideoFrame &frame = *m_shownFrame;
    const int64_t n = frame.index();
    QStringList parts { frameTimeText(frame.time()),
        pictureTypeText(frame, m_engine->isStartPoint(n)) };
    if (n > 0 && media::followsGap(frame.time() - m_engine->frameTime(n - 1), m_typicalDuration))
        parts << QStringLiteral("gap");
    const auto judged = m_repeats.constFind(n);
    if (judged != m_repeats.constEnd() && *judged)
        parts << QStringLiteral("repeat");
    parts.removeAll(QString());
    m_controls->setDetails(parts.join(QStringLiteral("  ")));
    if (m_previousShown && m_previousShown->index() == n - 1 && judged == m_repeats.constEnd())
        judgeRepeat(m_previousShown, m_shownFrame);
    m_previousShown = m_shownFrame;
}

// On the judges' thread: the frames are immutable and shared, the answer comes
// back as a queued call.
void VideoPlayer::judgeRepeat(const media::FramePtr &before, const media::FramePtr &frame)
{
    if (m_judging) {
        m_waitingToBeJudged = { before, frame };
        return;
    }
    m_judging = true;
    m_judges.start([this, before, frame, clip = m_openCount] {
        const bool repeat = media::repeatsPicture(*before, *frame);
        QMetaObject::invokeMethod(
            this, [this, clip, n = frame->index(), repeat] { repeatJudged(clip, n, repeat); },
            Qt::QueuedConnection);
    });
}

void VideoPlayer::repeatJudged(int clip, int64_t frame, bool repeat)
{
    m_judging = false;
    if (m_open && clip == m_openCount) {
        if (m_repeats.size() >= rememberedJudgements)
            m_repeats.clear();
        m_repeats.insert(frame, repeat);
        if (repeat && m_shownFrame && m_shownFrame->index() == frame)
            describeShownFrame();
    }
    const JudgedPair next = std::exchange(m_waitingToBeJudged, {});
    if (next.frame && !m_repeats.contains(next.frame->index()))
        judgeRepeat(next.before, next.frame);
}

} // namespace qdv
