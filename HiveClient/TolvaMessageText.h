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
}
