#pragma once

// A classic unit's energy history (and a secure unit's): the unit's date,
// the week's reply and the year's, each in the form the unit serves.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <optional>

#include "api/http/transport.hpp"
#include "api/protocol.hpp"
#include "api/records/energy_history.hpp"

namespace daikin::detail {

// Which forms a unit is read in: the _ex forms, which tell cooling from
// heating, until the unit answers one 404; then the plain form of that
// reply, for the handle's life.
struct HistoryForms {
  bool plainWeek = false;
  bool plainYear = false;
};

// Reads what span asks for into record, in the order get_datetime (its
// date, and whether its clock is set), the week's reply, the year's (for
// kYear, the year's alone). A clock that is not set ends the read with
// kClockNotSet; a history reply of ret=NG, with kWithheld; neither is a
// failure. A get_datetime that answers anything but a clock is no date. A
// reply whose both forms the unit answers 404 gives no series, and a unit
// that serves neither answers no history (kNotAnswered). The record is put in
// place anew at the first reply.
boost::asio::awaitable<ReadResult> readHistory(http::Transport& transport, HistorySpan span,
                                               HistoryForms& forms, Boxed<EnergyHistory>& record);

}  // namespace daikin::detail
