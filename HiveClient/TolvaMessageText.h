#pragma once
// The English text of an error for a log line of the service client.

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ErrorException;
}

namespace Kelvo::DSI
{
    class DSIMessageSource;
}

namespace Kelvo::Tolva
{
    /// The exception's message rendered for "en-US" through the connection's message source,
    /// or the exception's own text without one. Never throws.
    kelvo_string RenderErrorTextEnUS(const Support::ErrorException& in_exception, DSI::DSIMessageSource* in_source);

    /// The exception's message rendered for "en-US" through the driver's message source, for
    /// errors met where no connection is at hand (a download thread); without the driver or
    /// its text, the message key and its parameters ("Key: p1, p2"), never the exception's
    /// unformatted dump. Never throws.
    kelvo_string RenderDriverErrorTextEnUS(const Support::ErrorException& in_exception);
}
