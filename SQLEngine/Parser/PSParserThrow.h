#pragma once

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SEInvalidParseTreeException.h"

// The parser's refusals name the source unit by a constant of the throwing file (so the
// message does not change with the build's paths) and the line.
#define PS_THROW_INVALID_ARG(in_unit)                                                            \
    KELVO_THROW(::Kelvo::SQLEngine::SEInvalidArgumentException(                                 \
        ::Kelvo::SQLEngine::SEMakeSourceParams((in_unit), __LINE__)))

#define PS_THROW_INVALID_OPR(in_operation, in_unit)                                              \
    KELVO_THROW(::Kelvo::SQLEngine::SEInvalidOperationException(                                \
        ::Kelvo::SQLEngine::SEMakeOperationParams((in_operation), (in_unit), __LINE__)))

#define PS_THROW_INVALID_PT(in_unit)                                                             \
    KELVO_THROW(::Kelvo::SQLEngine::SEInvalidParseTreeException(                                \
        ::Kelvo::SQLEngine::SEMakeSourceParams((in_unit), __LINE__)))
