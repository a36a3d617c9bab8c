#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// The store client's one error type.
class StoreAPIError final
{
public:
    enum class Kind { authFailed, server, transport, badResponse };

    static StoreAPIError authFailed(QString text) { return {Kind::authFailed, std::move(text)}; }
    static StoreAPIError server(QString text) { return {Kind::server, std::move(text)}; }
    // The text describes the failure without the request's address, which can carry the token.
    static StoreAPIError transport(QString text) { return {Kind::transport, std::move(text)}; }
    static StoreAPIError badResponse() { return {Kind::badResponse, QString()}; }
    // A reply cut off for passing its size limit, or holding a list longer than any the store shows.
    static StoreAPIError replyTooLarge()
    {
        return server(QStringLiteral("The Theme Store sent a reply too large."));
    }

    Kind kind() const { return m_kind; }
    // The text the user sees.
    QString localizedDescription() const;

    bool operator==(const StoreAPIError &) const = default;

private:
    StoreAPIError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

// A value or the error that took its place.
template<typename T> class StoreResult final
{
public:
    StoreResult(T value) : m_value(std::move(value)) {}
    StoreResult(StoreAPIError error) : m_value(std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    const T &value() const { return std::get<0>(m_value); }
    const StoreAPIError &error() const { return std::get<1>(m_value); }

private:
    std::variant<T, StoreAPIError> m_value;
};

// The result of an operation that passes nothing on.
struct StoreNothing
{
};
