/*
 * Checks the optional "actions" list of a notification payload and turns it into
 * NotificationAction values, or into a failure text naming the command and the exact member at
 * fault. An absent member gives an empty optional, and a list gives a vector that may be empty.
 * The first problem found stops the check and comes back as the string alternative.
 */
#include "bridge/notification_actions.h"

#include <algorithm>

namespace ondaro::bridge {
namespace {

bool blank(const std::string& text) {
  // Blank means empty or made only of ASCII whitespace: space, or tab through carriage return.
  // Bytes above 127 never count as whitespace.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

NotificationActionsRead read_notification_actions(std::string_view command, const nlohmann::json& payload) {
  const std::string prefix = std::string(command) + ": argument \"payload.actions";
  auto found = payload.find("actions");
  if (found == payload.end()) return std::optional<std::vector<NotificationAction>>();
  if (!found->is_array()) return prefix + "\" must be a list";
  // The size is checked before any entry is read, so four entries fail here even when every one is
  // well formed.
  if (found->size() > kMaxNotificationActions) {
    return prefix + "\" holds " + std::to_string(found->size()) + " actions; at most " +
           std::to_string(kMaxNotificationActions) + " are offered";
  }

  std::vector<NotificationAction> actions;
  for (std::size_t i = 0; i < found->size(); ++i) {
    const auto& entry = (*found)[i];
    const std::string name = prefix + "[" + std::to_string(i) + "]";
    if (!entry.is_object()) return name + "\" must be an object";
    NotificationAction action;
    // Both members are read the same way, with each key paired with the field it fills, so a
    // problem with "id" is reported before one with "label".
    for (const auto& [key, target] : {std::pair<const char*, std::string*>{"id", &action.id}, {"label", &action.label}}) {
      auto member = entry.find(key);
      // A missing member gets the "missing argument" wording instead of the prefix, e.g. cmd:
      // missing argument "payload.actions[1].label".
      if (member == entry.end()) return std::string(command) + ": missing argument \"payload.actions[" +
                                        std::to_string(i) + "]." + key + "\"";
      if (!member->is_string()) return name + "." + key + "\" must be text";
      *target = member->get<std::string>();
      if (blank(*target)) return name + "." + key + "\" must not be blank";
    }
    if (action.id == kNotificationClick) {
      return name + ".id\" may not be \"" + kNotificationClick + "\": that is a click on the notification";
    }
    auto same = [&](const NotificationAction& earlier) { return earlier.id == action.id; };
    // Ids are compared with every entry kept so far, so a repeat is caught whatever its position;
    // labels may repeat.
    if (std::any_of(actions.begin(), actions.end(), same)) return name + ".id\" repeats \"" + action.id + "\"";
    actions.push_back(std::move(action));
  }
  return std::optional<std::vector<NotificationAction>>(std::move(actions));
}

}  // namespace ondaro::bridge
