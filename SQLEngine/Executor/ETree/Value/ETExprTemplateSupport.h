#pragma once

#include <memory>
#include <type_traits>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine::ETExprTemplateSupport
{
    template <typename T>
    T* RawOf(const Support::SharedPtr<T>& in_pointer)
    {
        return in_pointer.Get();
    }

    template <typename T>
    T* RawOf(const std::unique_ptr<T>& in_pointer)
    {
        return in_pointer.get();
    }

    /// Opens an operand; a relational operand of an expression is read forward-only, without
    /// row limit (nodes that need more open it themselves).
    template <typename T>
    void OpenOperand(T& io_operand)
    {
        if constexpr (std::is_base_of_v<ETRelationalExpr, T>)
        {
            io_operand.Open(ETRelationalExpr::Context{});
        }
        else
        {
            io_operand.Open();
        }
    }
}
