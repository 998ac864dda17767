#pragma once

#include <csignal>
#include <optional>

#include <sys/resource.h>

namespace corvantis::test {

// Limits the size of the files this process writes (RLIMIT_FSIZE) for as
// long as it lives, with SIGXFSZ ignored, so that writing beyond the limit
// fails with EFBIG instead of ending the process; then puts both back.
// Without a limit it changes nothing, so that a data row can do without.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::optional<rlim_t> bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &oldLimit_) == 0;
        if (ok_ && bytes) {
            rlimit limit = oldLimit_;
            limit.rlim_cur = *bytes;
            ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // False when the limit could not be read or set.
    bool ok() const { return ok_; }

private:
    void (*oldHandler_)(int);
    rlimit oldLimit_{};
    bool ok_ = false;
};

} // namespace corvantis::test
