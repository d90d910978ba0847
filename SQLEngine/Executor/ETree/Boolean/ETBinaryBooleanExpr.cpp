/*
 * Hands two boolean operands to the binary template base and forwards Close to it only while
 * IsOpen reports true.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETBinaryBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    ETBinaryBooleanExpr::ETBinaryBooleanExpr(ETBooleanExprPtr in_left, ETBooleanExprPtr in_right) :
        ETBinaryBooleanExprBase(std::move(in_left), std::move(in_right))
    {
    }

    void ETBinaryBooleanExpr::Close()
    {
        if (IsOpen())
        {
            ETBinaryBooleanExprBase::Close();
        }
    }
}
