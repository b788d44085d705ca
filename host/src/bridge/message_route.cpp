/*
 * Decides the route of each parsed message. Window operations other than startDragging are
 * refused. Save parts, load_document, save_changes and save_data get routes of their own;
 * save_data without "data" still goes to its command, which refuses it. The other commands are
 * then tested against the dialog list, then the worker list, in that order.
 */
#include "bridge/message_route.h"

#include "bridge/command_bridge.h"

namespace ondaro::bridge {

Route route_of(const BridgeMessage& message) {
  if (const auto* operation = std::get_if<WindowOperation>(&message))
    return operation->name == "startDragging" ? Route::window_operation : Route::refused_window_operation;
  if (std::holds_alternative<SavePart>(message)) return Route::save_part;
  const auto& call = std::get<CommandCall>(message);
  if (call.command == "load_document") return Route::load_document;
  if (call.command == "save_changes") return Route::save_changes;
  if (call.command == "save_data") return call.args.contains("data") ? Route::save_document : Route::save_without_document;
  if (CommandBridge::waits_for_user(call.command)) return Route::waits_for_user;
  if (CommandBridge::runs_on_worker(call.command)) return Route::on_worker;
  return Route::on_main_loop;
}

}  // namespace ondaro::bridge
