#pragma once

#include <QString>

class QIODevice;

namespace corvantis {

// Checks the chunk layout of a RIFF WAVE file before libsndfile parses it.
// libsndfile 1.2 loops for minutes over a LIST or INFO chunk whose entries
// claim more bytes than the file holds, so such a file, any file that is not
// RIFF (or RIFX) WAVE, and a file of absurdly many chunks are refused here.
// The walk reads only chunk headers and leaves the device at position 0.
class RiffLayout {
public:
    // Most chunks, entries of lists included, that a file may have.
    static constexpr int kMaxChunks = 4096;

    // Empty when the layout is sound; otherwise what is wrong with it.
    static QString fault(QIODevice& device);
};

} // namespace corvantis
