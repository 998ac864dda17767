#include "sound/pulse/PulseStreams.h"

#include "sound/contract/RecordingFormat.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <algorithm>
#include <array>

namespace corvantis {

namespace {

const pa_sample_spec kSpec{PA_SAMPLE_S16LE, recording::kSampleRate, recording::kChannels};

std::uint32_t bytesFor(int milliseconds)
{
    return static_cast<std::uint32_t>(recording::samplesIn(milliseconds) * recording::kBytesPerSample);
}

QString errorOf(pa_stream* stream)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
}

// A stream given up while the server was still creating it: it cannot be
// disconnected before the server has answered, so it keeps our reference
// until then and is disconnected as soon as it is ready. Dropped at once, it
// would stay on the server for the life of the connection, and a burst of
// quick records would use up the server's streams ("Too large").
void onAbandonedState(pa_stream* stream, void*)
{
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(stream); // ends in TERMINATED, below
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
    default:
        break;
    }
}

// All sizes the server's choice, so that one may be set.
pa_buffer_attr serverChosenBuffer()
{
    pa_buffer_attr attributes{};
    attributes.maxlength = attributes.tlength = attributes.prebuf = attributes.minreq = attributes.fragsize =
        static_cast<std::uint32_t>(-1);
    return attributes;
}

constexpr auto kTimedStream = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                                             | PA_STREAM_AUTO_TIMING_UPDATE);

} // namespace

pa_stream* newRecordingStream(pa_context* context, const char* name)
{
    return pa_stream_new(context, name, &kSpec, nullptr);
}

bool connectCapture(pa_stream* stream, const char* source, int fragmentMs)
{
    pa_buffer_attr attributes = serverChosenBuffer();
    attributes.fragsize = bytesFor(fragmentMs);
    return pa_stream_connect_record(stream, source, &attributes, kTimedStream) >= 0;
}

bool connectPlayback(pa_stream* stream, int targetMs)
{
    pa_buffer_attr attributes = serverChosenBuffer();
    attributes.tlength = bytesFor(targetMs);
    return pa_stream_connect_playback(stream, nullptr, &attributes, kTimedStream, nullptr, nullptr) >= 0;
}

void releaseStream(pa_stream*& stream)
{
    if (!stream)
        return;
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_started_callback(stream, nullptr, nullptr);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_CREATING:
        pa_stream_set_state_callback(stream, &onAbandonedState, nullptr);
        break;
    case PA_STREAM_READY:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        break;
    default:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
    }
    stream = nullptr;
}

namespace {

void forget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

// ---- capture ----

CaptureStream::CaptureStream(pa_context* context, SampleStore& samples, std::function<void()> changed,
                             std::function<void()> delivered)
    : samples_(samples),
      changed_(std::move(changed)),
      delivered_(std::move(delivered)),
      base_(samples.size()),
      created_(std::chrono::steady_clock::now())
{
    stream_ = newRecordingStream(context, "Recording");
    if (!stream_) {
        failed_ = true;
        failure_ = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
        return;
    }
    pa_stream_set_read_callback(stream_, &CaptureStream::onRead, this);
    pa_stream_set_state_callback(stream_, &CaptureStream::onState, this);
    // Deliveries every 10 ms keep the end of a recording close to Stop; the
    // server holds up to its own maximum (many seconds) for us meanwhile, so
    // a loop thread held up by a busy machine loses nothing. The server's
    // record position tells which sample a moment is.
    if (!connectCapture(stream_, nullptr, 10))
        fail(errorOf(stream_));
}

CaptureStream::~CaptureStream()
{
    // Nobody is to be told any more: the owner is letting go of it.
    changed_ = nullptr;
    if (stream_ && !failed_)
        takeDelivered();
    releaseStream(stream_);
}

std::int64_t CaptureStream::sampleAt(Moment moment) const
{
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    const Moment now = std::chrono::steady_clock::now();
    const auto samplesOver = [](auto span) {
        return duration_cast<microseconds>(span).count() * recording::kSampleRate / 1'000'000;
    };
    // The sample being captured now: by the server's position where it has
    // told one, or further on by the time since the stream was asked for.
    // No sound of the stream is older than its request, so that time counts
    // at least the samples captured since: an end placed by it is never too
    // soon, where the server's position carried forward across a busy spell
    // may fall short. Never before what has come already either.
    std::int64_t capturedNow = base_ + samplesOver(now - created_);
    pa_usec_t usec = 0;
    if (stream_ && !failed_ && pa_stream_get_state(stream_) == PA_STREAM_READY
        && pa_stream_get_time(stream_, &usec) == 0)
        capturedNow =
            std::max(capturedNow, base_ + static_cast<std::int64_t>(usec * recording::kSampleRate / 1'000'000));
    std::int64_t waiting = 0;
    if (stream_ && !failed_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
        const std::size_t readable = pa_stream_readable_size(stream_);
        if (readable != static_cast<std::size_t>(-1))
            waiting = static_cast<std::int64_t>(readable / recording::kBytesPerSample);
    }
    capturedNow = std::max(capturedNow, samples_.size() + waiting);
    return std::max(base_, capturedNow + samplesOver(moment - now));
}

void CaptureStream::endAt(std::int64_t end)
{
    end_ = std::max(end, base_);
    if (samples_.size() >= end_) {
        samples_.truncate(end_);
        reachedEnd_ = true;
    }
}

bool CaptureStream::beingCreated() const
{
    if (!stream_ || failed_)
        return false;
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    return state == PA_STREAM_UNCONNECTED || state == PA_STREAM_CREATING;
}

void CaptureStream::giveUp()
{
    if (givenUp_ || !stream_ || failed_)
        return;
    givenUp_ = true;
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY)
        pa_stream_disconnect(stream_); // ends in TERMINATED: onState
}

void CaptureStream::takeDelivered()
{
    if (!stream_ || full_ || givenUp_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    while (pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0) {
            fail(errorOf(stream_));
            return;
        }
        if (bytes == 0)
            return;
        std::int64_t count = static_cast<std::int64_t>(bytes / recording::kBytesPerSample);
        started_ = true;
        // Past the take's end nothing is kept.
        if (end_ >= 0)
            count = std::clamp<std::int64_t>(end_ - samples_.size(), 0, count);
        // A hole (no data, a length) is sound the server could not capture:
        // kept as silence, so that what follows stays in its place.
        const std::int64_t kept =
            data ? samples_.append(static_cast<const std::int16_t*>(data), count) : samples_.appendSilence(count);
        pa_stream_drop(stream_);
        if (kept < count) {
            full_ = true;
            if (changed_)
                changed_();
            return;
        }
        if (end_ >= 0 && !reachedEnd_ && samples_.size() >= end_) {
            reachedEnd_ = true;
            if (changed_)
                changed_();
        }
    }
}

void CaptureStream::onRead(pa_stream*, std::size_t, void* self)
{
    auto* capture = static_cast<CaptureStream*>(self);
    capture->takeDelivered();
    if (capture->delivered_)
        capture->delivered_();
}

void CaptureStream::onState(pa_stream* stream, void* self)
{
    auto* capture = static_cast<CaptureStream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY && capture->givenUp_)
        pa_stream_disconnect(stream); // ends in TERMINATED, below
    else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        capture->fail(errorOf(stream));
}

void CaptureStream::fail(const QString& reason)
{
    if (failed_)
        return;
    failed_ = true;
    failure_ = reason;
    if (changed_)
        changed_();
}

// ---- playback ----

PlaybackStream::PlaybackStream(pa_context* context, const SampleStore& samples, std::int64_t from, std::int64_t to,
                               std::function<void()> changed, Prelude prelude, std::int64_t gapSamples)
    : samples_(samples),
      from_(from),
      to_(to),
      next_(from),
      changed_(std::move(changed)),
      prelude_(std::move(prelude))
{
    if (prelude_ && !prelude_->empty())
        preludeLength_ = static_cast<std::int64_t>(prelude_->size()) + std::max<std::int64_t>(0, gapSamples);
    stream_ = newRecordingStream(context, "Playback");
    if (!stream_) {
        failed_ = true;
        failure_ = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
        return;
    }
    pa_stream_set_write_callback(stream_, &PlaybackStream::onWrite, this);
    pa_stream_set_state_callback(stream_, &PlaybackStream::onState, this);
    pa_stream_set_started_callback(stream_, &PlaybackStream::onStarted, this);
    // A quarter of a second in the server: room for the loop thread to be
    // late on a busy machine without a gap in the sound. It delays neither
    // the start (the first sample is at the head of it) nor the known end
    // (the server says when it has played the last sample); should the
    // thread be later still, the server waits for the sound, skipping none.
    if (!connectPlayback(stream_, 250))
        fail(errorOf(stream_));
}

PlaybackStream::~PlaybackStream()
{
    if (drain_) {
        pa_operation_cancel(drain_);
        forget(drain_);
        drain_ = nullptr;
    }
    releaseStream(stream_);
}

std::int64_t PlaybackStream::feedPrelude(std::int64_t wanted)
{
    static const std::array<std::int16_t, 4096> kSilence{};
    std::int64_t handed = 0;
    while (handed < wanted && preludeNext_ < preludeLength_) {
        const auto heard = static_cast<std::int64_t>(prelude_->size());
        const std::int16_t* data = nullptr;
        std::int64_t n = 0;
        if (preludeNext_ < heard) {
            data = prelude_->data() + preludeNext_;
            n = std::min(wanted - handed, heard - preludeNext_);
        } else {
            data = kSilence.data();
            n = std::min({wanted - handed, preludeLength_ - preludeNext_, static_cast<std::int64_t>(kSilence.size())});
        }
        if (pa_stream_write(stream_, data, static_cast<std::size_t>(n) * recording::kBytesPerSample, nullptr, 0,
                            PA_SEEK_RELATIVE)
            < 0) {
            fail(errorOf(stream_));
            return -1;
        }
        preludeNext_ += n;
        handed += n;
    }
    return handed;
}

void PlaybackStream::feed(std::size_t bytes)
{
    std::array<std::int16_t, 8192> chunk{};
    auto wanted = static_cast<std::int64_t>(bytes / recording::kBytesPerSample);
    if (preludeNext_ < preludeLength_) {
        const std::int64_t handed = feedPrelude(wanted);
        if (handed < 0)
            return;
        wanted -= handed;
    }
    while (wanted > 0 && next_ < to_) {
        const std::int64_t n = samples_.read(next_, chunk.data(),
                                             std::min({wanted, to_ - next_, static_cast<std::int64_t>(chunk.size())}));
        if (n <= 0)
            break;
        if (pa_stream_write(stream_, chunk.data(), static_cast<std::size_t>(n) * recording::kBytesPerSample, nullptr, 0,
                            PA_SEEK_RELATIVE)
            < 0) {
            fail(errorOf(stream_));
            return;
        }
        next_ += n;
        wanted -= n;
    }
    if (next_ >= to_ && preludeNext_ >= preludeLength_ && !drain_) {
        // Everything is with the server: it says when it has played it all.
        drain_ = pa_stream_drain(stream_, &PlaybackStream::onDrained, this);
        if (!drain_)
            fail(errorOf(stream_));
    }
}

void PlaybackStream::feedMore()
{
    if (!stream_ || failed_ || ended_ || drain_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    const std::size_t room = pa_stream_writable_size(stream_);
    if (room != static_cast<std::size_t>(-1) && room > 0)
        feed(room);
}

void PlaybackStream::endAt(std::int64_t to)
{
    to_ = std::max(std::min(to_, to), next_);
    feedMore();
}

void PlaybackStream::onWrite(pa_stream*, std::size_t bytes, void* self)
{
    static_cast<PlaybackStream*>(self)->feed(bytes);
}

void PlaybackStream::onState(pa_stream* stream, void* self)
{
    auto* playback = static_cast<PlaybackStream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY && playback->to_ <= playback->from_ && playback->preludeLength_ == 0)
        playback->feed(0); // nothing to play: drain at once
    else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        playback->fail(errorOf(stream));
}

void PlaybackStream::onDrained(pa_stream*, int success, void* self)
{
    auto* playback = static_cast<PlaybackStream*>(self);
    forget(playback->drain_);
    playback->drain_ = nullptr;
    if (!success || playback->failed_)
        return;
    playback->ended_ = true;
    playback->changed_();
}

void PlaybackStream::onStarted(pa_stream*, void* self)
{
    static_cast<PlaybackStream*>(self)->started_ = true;
}

std::int64_t PlaybackStream::readIndex() const
{
    // The server's own account, not the clock-driven interpolation of it:
    // that goes on moving while the output stands still.
    if (!stream_ || failed_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return -1;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    return timing ? timing->read_index : -1;
}

void PlaybackStream::pause()
{
    if (paused_ || !stream_ || failed_)
        return;
    paused_ = true;
    forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
}

void PlaybackStream::resume()
{
    if (!paused_ || !stream_ || failed_)
        return;
    paused_ = false;
    forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
}

std::int64_t PlaybackStream::position() const
{
    if (ended_)
        return to_;
    pa_usec_t played = 0;
    if (!stream_ || pa_stream_get_time(stream_, &played) < 0)
        return from_;
    const auto samples = static_cast<std::int64_t>(played * recording::kSampleRate / 1'000'000) - preludeLength_;
    return std::clamp(from_ + samples, from_, next_);
}

void PlaybackStream::fail(const QString& reason)
{
    if (failed_)
        return;
    failed_ = true;
    failure_ = reason;
    changed_();
}

} // namespace corvantis
