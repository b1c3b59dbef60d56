#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace ferrolin::test {

// Sets an environment variable of the test process for the guard's lifetime, then puts back what
// was there: the value it had, or no variable at all. A variable restored as empty is not one
// that is unset: TMPDIR="" sends std::filesystem::temp_directory_path() to a folder named "", and
// every later test of the process that asks for its temporary folder fails.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value)
        : name_(name)
    {
        if (qEnvironmentVariableIsSet(name)) {
            previous_ = qgetenv(name);
        }
        qputenv(name, value);
    }
    ~ScopedEnvironmentVariable()
    {
        if (previous_) {
            qputenv(name_, *previous_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

}  // namespace ferrolin::test
