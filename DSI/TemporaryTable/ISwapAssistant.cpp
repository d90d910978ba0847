/*
 * Defines the policy interface's virtual destructor out of line, nothing more.
 */
#include "DSI/TemporaryTable/ISwapAssistant.h"

namespace Kelvo::DSI
{
    ISwapAssistant::~ISwapAssistant() = default;
}
