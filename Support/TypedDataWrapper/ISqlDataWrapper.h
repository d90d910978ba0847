#pragma once

namespace Kelvo::Support
{
    class SqlData;

    /// The second face of a pass-through holder (SqlDataFactory::
    /// CreateWrapperForStandardEquivalentTypes): a holder of the source type whose value ends
    /// up in a holder of an equivalent target type without a converter.
    ///
    /// Use: SetWrapped with the target holder, fill the wrapper as a source holder, then
    /// DoFinalize once the value is complete (or Detach to drop it). The target is borrowed
    /// and must outlive the wrapping.
    class ISqlDataWrapper
    {
    public:
        virtual ~ISqlDataWrapper() = default;

        /// The holder that receives the value (not owned).
        virtual void SetWrapped(SqlData* in_wrapped) = 0;

        /// Hands the value and the null flag to the wrapped holder and forgets it. Without a
        /// wrapped holder this is a fatal assertion ("this->m_wrapped").
        virtual void DoFinalize() = 0;

        /// Forgets the wrapped holder without handing anything over.
        virtual void Detach() = 0;
    };
}
