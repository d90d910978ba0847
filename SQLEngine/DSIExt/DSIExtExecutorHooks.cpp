/*
 * Gives the base answers of the executor hooks: a data engine that overrides nothing gets both
 * pass-down and streaming enabled.
 */
#include "SQLEngine/DSIExt/DSIExtExecutorHooks.h"

namespace Kelvo::SQLEngine
{
    DSIExtExecutorExtension::~DSIExtExecutorExtension() = default;

    DSIExtExecutorOptions::~DSIExtExecutorOptions() = default;

    bool DSIExtExecutorOptions::IsPassdownEnabled()
    {
        return true;
    }

    bool DSIExtExecutorOptions::IsStreamingEnabled()
    {
        return true;
    }
}
