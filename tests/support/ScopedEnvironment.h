/*
 * Sets environment variables for the object's lifetime; each set() first saves the name, its old
 * value and whether it was set, and the destructor restores every saved entry.
 */
#pragma once

#include <QByteArray>
#include <QList>

namespace corvantis::test {

// Sets environment variables for as long as it lives, then puts back what
// was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        // Restores newest first, so a name set twice ends as before the first set: with X unset,
        // set X=a then X=b, restoring puts back a, then unsets X.
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const QByteArray& name, const QByteArray& value)
    {
        // wasSet is kept apart from the value because qgetenv gives an empty array both for an
        // unset name and one set to empty.
        saved_.append({name, qgetenv(name.constData()), qEnvironmentVariableIsSet(name.constData())});
        qputenv(name.constData(), value);
    }

private:
    struct Saved {
        QByteArray name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

} // namespace corvantis::test
