#pragma once

#include <QString>
#include <QStringList>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The outcome of an operation that can fail: either its value or the reason it failed, in words a
// user can be shown. Every write, copy, rename and remove returns one, so a caller cannot drop a
// failure without saying so; only the edge (a window, an alert) turns a failure into a message.
//
//     Result<void> save() { if (!atomicfile::write(p, b)) return Failure(u"..."_s); return {}; }
//     if (const Result<void> r = save(); !r) showAlert(r.error());

// A failure on its way into any Result<T>.
class Failure final
{
public:
    explicit Failure(QString reason) : m_reason(std::move(reason)) {}
    const QString &reason() const & { return m_reason; }
    QString &&reason() && { return std::move(m_reason); }

private:
    QString m_reason;
};

template<typename T> class [[nodiscard]] Result final
{
public:
    static_assert(!std::is_reference_v<T> && !std::is_same_v<std::decay_t<T>, Failure>);

    Result(const T &value) : m_state(std::in_place_index<0>, value) {}
    Result(T &&value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure).reason()) {}

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    // Only when hasValue(); the reason only when it has none.
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    const QString &error() const { return std::get<1>(m_state); }

    T valueOr(T fallback) const & { return hasValue() ? value() : std::move(fallback); }

private:
    std::variant<T, QString> m_state;
};

template<> class [[nodiscard]] Result<void> final
{
public:
    Result() = default;
    Result(Failure failure) : m_error(std::move(failure).reason()) {}

    bool hasValue() const { return !m_error; }
    explicit operator bool() const { return hasValue(); }
    const QString &error() const { return *m_error; }

private:
    std::optional<QString> m_error;
};

// The system's words for an errno value, for the reason of a failed file operation.
inline QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// The success of a Result<void>, for code that reads better with a name: `return ResultOk;`.
inline const Result<void> ResultOk{};

// Collects the results of the steps of one operation that goes on past a failed step (an apply
// writes every file it can): it failed when any step failed, with every reason in order.
class [[nodiscard]] ResultCollector final
{
public:
    // Returns whether this step succeeded, so a caller can also act on one step.
    template<typename T> bool add(const Result<T> &step)
    {
        if (step)
            return true;
        m_reasons.append(step.error());
        return false;
    }
    void addFailure(const QString &reason) { m_reasons.append(reason); }

    bool failed() const { return !m_reasons.isEmpty(); }
    const QStringList &reasons() const { return m_reasons; }
    // One line per failed step.
    Result<void> result() const
    {
        if (m_reasons.isEmpty())
            return {};
        return Failure(m_reasons.join(QLatin1Char('\n')));
    }

private:
    QStringList m_reasons;
};
