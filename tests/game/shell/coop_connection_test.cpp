/*
 * Walks one CoopConnection by hand through sending, answering, dropping and choosing a route, with
 * times passed in as plain numbers so that nothing has to wait.
 */
#include "game/shell/coop_connection.h"

#include <gtest/gtest.h>

using qrv::shell::CoopConnection;
using State = CoopConnection::State;

TEST(CoopConnection, OnlyAnUnansweredRequestRunsOutAndANewSocketStartsOver) {
    CoopConnection c;
    c.set_deadline(10.0);
    EXPECT_TRUE(c.request_due());
    EXPECT_TRUE(c.past_deadline(10.0));   // the connect deadline
    EXPECT_FALSE(c.reply_overdue(99.0));  // nothing sent yet
    c.answered();                         // a stray message before the request changes nothing
    EXPECT_EQ(c.state(), State::UNSENT);

    // The argument is the reply deadline itself, not the time of sending: 19.9 is still in time,
    // 20.0 is overdue.
    c.request_sent(20.0);
    EXPECT_FALSE(c.request_due());
    EXPECT_FALSE(c.reply_overdue(19.9));
    EXPECT_TRUE(c.reply_overdue(20.0));
    c.answered();
    EXPECT_EQ(c.state(), State::ANSWERED);
    EXPECT_FALSE(c.reply_overdue(99.0));
    EXPECT_FALSE(c.request_due());  // one request a socket

    c.drop();
    EXPECT_TRUE(c.request_due());

    // A connection already on the local network has no further fallback.
    c.set_route(CoopConnection::Route::PUBLIC_THEN_LAN);
    EXPECT_TRUE(c.lan_fallback_allowed());
    EXPECT_FALSE(c.on_lan());
    c.set_route(CoopConnection::Route::LAN);
    EXPECT_TRUE(c.on_lan());
    EXPECT_FALSE(c.lan_fallback_allowed());
}
