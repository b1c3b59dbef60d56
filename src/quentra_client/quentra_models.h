#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/enum_table.h"
#include "foundation/errors.h"
#include "foundation/json.h"

namespace ferrolin {

enum class RequestMethod { get, post, put, delete_, patch };

inline constexpr EnumTable<RequestMethod, 5> kRequestMethodNames{{
    {RequestMethod::get, "GET"},
    {RequestMethod::post, "POST"},
    {RequestMethod::put, "PUT"},
    {RequestMethod::delete_, "DELETE"},
    {RequestMethod::patch, "PATCH"},
}};

[[nodiscard]] constexpr std::string_view name(RequestMethod value)
{
    return enumName(kRequestMethodNames, value);
}

// The platform a log comes from, as the service spells it.
enum class QuentraPlatform { android, ios, web, backend, macos };

inline constexpr EnumTable<QuentraPlatform, 5> kQuentraPlatformNames{{
    {QuentraPlatform::android, "ANDROID"},
    {QuentraPlatform::ios, "IOS"},
    {QuentraPlatform::web, "WEB"},
    {QuentraPlatform::backend, "BACKEND"},
    {QuentraPlatform::macos, "MACOS"},
}};

[[nodiscard]] constexpr std::string_view name(QuentraPlatform value)
{
    return enumName(kQuentraPlatformNames, value);
}
[[nodiscard]] inline QuentraPlatform quentraPlatformFromName(std::string_view text)
{
    return enumFromName(kQuentraPlatformNames, text, "QuentraPlatform");
}

// A failed exchange with the service. The text form is the error, then " (status: N)" when
// there is a status, then "\nDetails: " and the details when there are any.
class QuentraException : public Error {
public:
    explicit QuentraException(std::string error, std::optional<std::string> details = std::nullopt,
                              std::optional<int> status = std::nullopt);

    [[nodiscard]] const std::string& error() const { return message(); }
    [[nodiscard]] const std::optional<std::string>& details() const { return details_; }
    [[nodiscard]] std::optional<int> status() const { return status_; }

private:
    std::optional<std::string> details_;
    std::optional<int> status_;
};

// Whether two JSON values hold the same content, whatever the order of their object keys.
[[nodiscard]] bool sameJsonContent(const Json& a, const Json& b);
// A hash that agrees with sameJsonContent.
[[nodiscard]] std::size_t jsonContentHash(const Json& value);

// The body of POST /api/client/logs.
struct AddLogRequestModel {
    std::string title;
    QuentraPlatform platform = QuentraPlatform::macos;
    std::string userId;
    std::string sessionId;
    std::string logType = "product_event";
    Json payload = Json::object();

    // Keys in the order the service documents: title, platform, userId, sessionId, logType,
    // payload.
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] std::string debugText() const;
    bool operator==(const AddLogRequestModel& other) const;
};

// The answer to a created resource: {"id": text}.
struct CreateResourceResponseModel {
    std::string id;

    [[nodiscard]] Json toJson() const;
    // "id" is required and must be text.
    [[nodiscard]] static CreateResourceResponseModel fromJson(const Json& json);
    [[nodiscard]] std::string debugText() const;
    bool operator==(const CreateResourceResponseModel&) const = default;
};

// The answer to GET /api/client/remote-config: {"config": object}.
struct RemoteConfigResponseModel {
    Json config = Json::object();

    [[nodiscard]] Json toJson() const;
    // A missing or null "config" reads as an empty object; another kind than an object is a
    // TypeError.
    [[nodiscard]] static RemoteConfigResponseModel fromJson(const Json& json);
    [[nodiscard]] std::string debugText() const;
    bool operator==(const RemoteConfigResponseModel& other) const;
};

}  // namespace ferrolin

template <>
struct std::hash<ferrolin::AddLogRequestModel> {
    std::size_t operator()(const ferrolin::AddLogRequestModel& value) const noexcept;
};
template <>
struct std::hash<ferrolin::CreateResourceResponseModel> {
    std::size_t operator()(const ferrolin::CreateResourceResponseModel& value) const noexcept;
};
template <>
struct std::hash<ferrolin::RemoteConfigResponseModel> {
    std::size_t operator()(const ferrolin::RemoteConfigResponseModel& value) const noexcept;
};
