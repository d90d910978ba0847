#include "SQLEngine/Executor/Materializer/ETValueExprMaterializer.h"

#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlError.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The scalar-function number of CAST.
        constexpr std::int32_t CAST_FUNCTION_ID = 73;
    }

    ETValueExprMaterializer::ETValueExprMaterializer(ETMaterializer* in_materializer) : m_materializer(in_materializer)
    {
        if (nullptr == m_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETValueExprMaterializer::~ETValueExprMaterializer() = default;

    ETValueExprPtr ETValueExprMaterializer::Materialize(AEValueExpr* in_node)
    {
        if (nullptr == in_node)
        {
            SETHROW_INVALID_ARG();
        }
        in_node->AcceptVisitor(*this);
        KELVO_ASSERT_MSG(!m_etValExpr.IsNull(), "!m_etValExpr.IsNull()");
        in_node->SetExecutionNode(m_etValExpr.Get());
        return std::move(m_etValExpr);
    }

#define ET_VALUE_VISIT(in_op, in_visit, in_class)                                                \
    void ETValueExprMaterializer::Visit##in_visit(in_class* in_node)                             \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        m_etValExpr = m_materializer->Materialize##in_op(in_node);                               \
    }
    ET_MATERIALIZER_VALUE_KINDS(ET_VALUE_VISIT)
#undef ET_VALUE_VISIT

    void ETValueExprMaterializer::VisitCastFn(AECastFn* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        if ((CAST_FUNCTION_ID == in_node->GetScalarFnId()) && (0 < in_node->GetFormat().GetLength()))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_CAST_FORMAT_NOT_SUPPORTED));
        }
        VisitScalarFn(in_node);
    }
}
