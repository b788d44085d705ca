/*
 * Parses sample bridge messages and checks the Route each one gets, then checks which routes count
 * as saves. Each parameter pairs raw JSON text with its expected route. parse_bridge_message must
 * yield the BridgeMessage alternative before route_of is asked, so a message that fails to parse
 * ends its case at the assertion instead of reaching std::get.
 */
#include "bridge/message_route.h"

#include <gtest/gtest.h>

#include <string>

namespace ondaro::bridge {
namespace {

struct RouteCase {
  std::string message;
  Route route;
};

class MessageRoutes : public testing::TestWithParam<RouteCase> {};

TEST_P(MessageRoutes, GoWhereTheirKindIsAnswered) {
  auto parsed = parse_bridge_message(GetParam().message);
  ASSERT_TRUE(std::holds_alternative<BridgeMessage>(parsed)) << GetParam().message;
  EXPECT_EQ(route_of(std::get<BridgeMessage>(parsed)), GetParam().route) << GetParam().message;
}

// Routing turns on the payload as well as the name: save_data with a data field goes to
// save_document and without one to save_without_document, a refused window operation has its own
// route, and an unknown command falls back to on_main_loop.
INSTANTIATE_TEST_SUITE_P(
    Bridge, MessageRoutes,
    testing::Values(
        RouteCase{R"({"windowOperation":"startDragging"})", Route::window_operation},
        RouteCase{R"({"windowOperation":"close"})", Route::refused_window_operation},
        RouteCase{R"({"savePart":{"save":1,"index":0,"count":2},"text":"{"})", Route::save_part},
        RouteCase{R"({"command":"load_document"})", Route::load_document},
        RouteCase{R"({"command":"save_changes","args":{"base":1}})", Route::save_changes},
        RouteCase{R"({"command":"save_data","args":{"data":{"tasks":[]}}})", Route::save_document},
        RouteCase{R"({"command":"save_data","args":{}})", Route::save_without_document},
        RouteCase{R"({"command":"choose_file","args":{"purpose":"import"}})", Route::waits_for_user},
        RouteCase{R"({"command":"check_for_update"})", Route::on_worker},
        RouteCase{R"({"command":"export_data","args":{}})", Route::on_worker},
        RouteCase{R"({"command":"get_global_shortcut"})", Route::on_main_loop},
        RouteCase{R"({"command":"no_such_command"})", Route::on_main_loop}));

// Every other route is listed and expected false, so a new Route must be added to this list for
// the check to stay complete.
TEST(MessageRoutes, OnlyTheTwoSavesAreWrittenWhereALargeMessageWasRead) {
  for (Route route : {Route::window_operation, Route::refused_window_operation, Route::save_part, Route::load_document,
                      Route::save_without_document, Route::waits_for_user, Route::on_worker, Route::on_main_loop})
    EXPECT_FALSE(is_save(route));
  EXPECT_TRUE(is_save(Route::save_changes));
  EXPECT_TRUE(is_save(Route::save_document));
}

}  // namespace
}  // namespace ondaro::bridge
