#pragma once

#include <QString>

namespace corvantis {

// Asks the user whether an existing file may be replaced. The save dialog
// asks about the name chosen in it; this asks about the name that gets
// ".wav" appended afterwards. Tests answer it by script.
class ReplaceConfirmation {
public:
    virtual ~ReplaceConfirmation() = default;
    virtual bool confirmReplace(const QString& path) = 0;
};

} // namespace corvantis
