#pragma once
// The optional member "actions" of a notification payload: the buttons the
// view asks for. Its presence also makes a click on the notification bring
// the window forward. Plain checks, free of any toolkit.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/notifier.h"

namespace ondaro::bridge {

// What the page hears when the notification itself is clicked (the
// freedesktop name of that action), so no button may take this id.
inline constexpr const char* kNotificationClick = "default";
// Desktops that show buttons show few; more would be cut off unseen.
inline constexpr std::size_t kMaxNotificationActions = 3;

// Absent member: nullopt (a plain notice). Otherwise the list, possibly
// empty (a click brings the window forward, no buttons).
using NotificationActionsRead = std::variant<std::optional<std::vector<NotificationAction>>, std::string>;

// `payload` is the notification payload (an object); failure texts name
// `command` and the member, as the other argument checks do.
NotificationActionsRead read_notification_actions(std::string_view command, const nlohmann::json& payload);

}  // namespace ondaro::bridge
