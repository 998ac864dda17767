#pragma once

#include "sound/SampleStore.h"

#include <QString>

#include <cstdint>
#include <functional>

struct pa_context;
struct pa_operation;
struct pa_stream;

namespace corvantis {

// The two kinds of stream the sound device runs on a ready context. Every
// member is called with the connection's lock held; their callbacks run in
// the loop's thread and only record what happened and call `changed`, so
// that the owner settles it (and destroys the stream) outside the callback.

// Captures from the default input straight into a sample store, in the
// loop's thread, whatever the user-interface thread is doing.
class CaptureStream {
public:
    CaptureStream(pa_context* context, SampleStore& samples, std::function<void()> changed);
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

    // The server has not yet answered the request for the stream.
    bool beingCreated() const;
    // Wants no more sound: the stream ends as soon as the server lets it
    // (once it has answered), and ended() tells when it has.
    void giveUp();
    bool ended() const { return failed_; }

private:
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    void fail(const QString& reason);

    pa_stream* stream_ = nullptr;
    SampleStore& samples_;
    std::function<void()> changed_;
    bool failed_ = false;
    bool full_ = false;
    bool started_ = false;
    bool givenUp_ = false;
    QString failure_;
};

// Plays part of a sample store to the default output, fed from the loop's
// thread; knows from the server when the last sample has been played.
class PlaybackStream {
public:
    PlaybackStream(pa_context* context, const SampleStore& samples, std::int64_t from, std::int64_t to,
                   std::function<void()> changed);
    ~PlaybackStream();
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // The sample being heard now, as far as the server's timing tells.
    std::int64_t position() const;
    // Every sample has been played.
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }
    QString failure() const { return failure_; }

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);
    void feed(std::size_t bytes);
    void fail(const QString& reason);

    pa_stream* stream_ = nullptr;
    pa_operation* drain_ = nullptr;
    const SampleStore& samples_;
    std::int64_t from_;
    std::int64_t to_;
    std::int64_t next_; // the next sample to hand to the server
    std::function<void()> changed_;
    bool paused_ = false;
    bool ended_ = false;
    bool failed_ = false;
    QString failure_;
};

} // namespace corvantis
