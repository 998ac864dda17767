/*
 * Guards against duplicate inclusion; the class below saves each variable's prior state on every
 * set() and restores it when the object is destroyed.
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
        // Restoring newest first lets a name set twice end with the value it had before the first
        // set().
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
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
        // The wasSet flag tells an unset variable apart from one set to empty, which qgetenv()
        // alone cannot.
        m_saved.append({name, qgetenv(name.constData()), qEnvironmentVariableIsSet(name.constData())});
        qputenv(name.constData(), value);
    }

private:
    struct Saved {
        QByteArray name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

} // namespace corvantis::test
