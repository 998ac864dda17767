#pragma once

#include "sound/contract/SampleStore.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct pa_context;
struct pa_operation;
struct pa_stream;

namespace corvantis {

// Every stream of ours is in the recording's format and connects with the
// server's timing kept up to date and carried forward on the clock, which
// tells where "now" is in what it delivers or plays. Lock held.
//
// A new stream on the context; null when libpulse refuses it.
pa_stream* newRecordingStream(pa_context* context, const char* name);
// Connects a stream to capture from source (null: the default input) in
// deliveries of fragmentMs, or to play to the default output with
// targetMs held in the server; every other buffer size is the server's
// choice. False when libpulse refuses.
bool connectCapture(pa_stream* stream, const char* source, int fragmentMs);
bool connectPlayback(pa_stream* stream, int targetMs);

// Lets go of a stream of ours and sets it to null: its callbacks are
// cleared, and it leaves the server now, or (one that the server is still
// creating) as soon as the server has answered. Lock held.
void releaseStream(pa_stream*& stream);

// The two kinds of stream the sound device runs on a ready context. Every
// member is called with the connection's lock held; their callbacks run in
// the loop's thread and only record what happened and call `changed`, so
// that the owner settles it (and destroys the stream) outside the callback.

// Captures from the default input straight into a sample store, in the
// loop's thread, whatever the user-interface thread is doing.
class CaptureStream {
public:
    using Moment = std::chrono::steady_clock::time_point;

    // changed: the stream failed, filled the store or reached its end.
    // delivered: sound has just gone into the store.
    CaptureStream(pa_context* context, SampleStore& samples, std::function<void()> changed,
                  std::function<void()> delivered = {});
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    // Moves everything the server has delivered into the store.
    void takeDelivered();
    // The server refused or lost the stream; why.
    bool failed() const { return failed_; }
    QString failure() const { return failure_; }
    // The store reached the longest recording kept.
    bool full() const { return full_; }
    // Whether the server has started delivering.
    bool started() const { return started_; }

    // Where in the store the sound captured at the moment goes, by the
    // stream's own timing (the server's record position, carried forward on
    // the clock): past moments are known as soon as the server has told its
    // position once, near future ones follow from the sample rate. Rather
    // later than sooner: a take may hold a few milliseconds more, never less.
    std::int64_t sampleAt(Moment moment) const;
    // The take ends at sample end (a store position): sound beyond it is
    // not kept, and what the store lacks up to it is still awaited from the
    // server; reachedEnd() tells when it has all come (changed is called).
    void endAt(std::int64_t end);
    bool hasEnd() const { return end_ >= 0; }
    std::int64_t end() const { return end_; }
    bool reachedEnd() const { return reachedEnd_; }
    // The take goes on after all (recording again before its end came):
    // every sound is kept again.
    void goOn() { end_ = -1; }

    // The server has not yet answered the request for the stream.
    bool beingCreated() const;
    // Wants no more sound: the stream ends as soon as the server lets it
    // (once it has answered). Its end comes as a failure: failed() tells
    // when the server is done with it.
    void giveUp();

private:
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    void fail(const QString& reason);

    pa_stream* stream_ = nullptr;
    SampleStore& samples_;
    std::function<void()> changed_;
    std::function<void()> delivered_;
    // The store position of the stream's first sample, and when it was
    // asked for (no sound of it can be older).
    std::int64_t base_ = 0;
    Moment created_;
    std::int64_t end_ = -1;
    bool reachedEnd_ = false;
    bool failed_ = false;
    bool full_ = false;
    bool started_ = false;
    bool givenUp_ = false;
    QString failure_;
};

// Plays part of a sample store to the default output, fed from the loop's
// thread; knows from the server when the last sample has been played.
//
// A prelude, when given, is played first, then gapSamples of silence, then
// the store's part, all in one stream: pausing pauses the whole, and the
// position stays at `from` until the store's part is heard.
class PlaybackStream {
public:
    using Prelude = std::shared_ptr<const std::vector<std::int16_t>>;

    PlaybackStream(pa_context* context, const SampleStore& samples, std::int64_t from, std::int64_t to,
                   std::function<void()> changed, Prelude prelude = {}, std::int64_t gapSamples = 0);
    ~PlaybackStream();
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // More of the store's part has arrived (a take still being captured):
    // hands the server what it has room for.
    void feedMore();
    // The store's part ends at to, sooner than asked (the take's end never
    // came).
    void endAt(std::int64_t to);
    // The sample being heard now, as far as the server's timing tells.
    std::int64_t position() const;
    // How far the server has played the stream, in bytes, as it last told
    // (every second or so); -1 while it has not. Stands still while the
    // output plays nothing.
    std::int64_t readIndex() const;
    // Whether the server has started playing it (it had enough sound).
    bool started() const { return started_; }
    // Every sample has been played.
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }
    QString failure() const { return failure_; }

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);
    static void onStarted(pa_stream* stream, void* self);
    void feed(std::size_t bytes);
    // Hands the server up to wanted samples of the prelude and the gap
    // after it; returns how many, or -1 when the stream failed.
    std::int64_t feedPrelude(std::int64_t wanted);
    void fail(const QString& reason);

    pa_stream* stream_ = nullptr;
    pa_operation* drain_ = nullptr;
    const SampleStore& samples_;
    std::int64_t from_;
    std::int64_t to_;
    std::int64_t next_; // the next sample to hand to the server
    std::function<void()> changed_;
    Prelude prelude_;
    std::int64_t preludeLength_ = 0; // prelude and gap
    std::int64_t preludeNext_ = 0;
    bool paused_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;
    QString failure_;
};

} // namespace corvantis
