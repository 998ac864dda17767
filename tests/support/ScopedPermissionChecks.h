#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvantis::test {

// Makes file permissions count for the calling thread while it lives, also
// when the tests run as root: the capabilities that pass over them
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) leave the thread's
// effective set and come back at the end. A folder of mode 0555 then
// refuses new files as it does for any user. Without those capabilities it
// changes nothing. The program's files are written on the thread that runs
// its window, the tests' main thread.
class ScopedPermissionChecks {
public:
    ScopedPermissionChecks()
    {
        ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~kOverrides;
        ok_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ScopedPermissionChecks()
    {
        if (ok_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
    ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;

    // False when the capabilities could not be read or lowered.
    bool ok() const { return ok_; }

private:
    static constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

} // namespace corvantis::test
